// SPDX-License-Identifier: MIT
#include "sim/usbfs_node.h"

#include <sys/ioctl.h>

#include <linux/usbdevice_fs.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <exception>
#include <utility>

namespace sim {
namespace {

// Serves the usbfs ioctls of one simulated device node by turning them into calls on the device
// model and the bus. A request enters at on_ioctl, handle picks the handler by request code, and
// the handler completes the client. Control transfers run synchronously inside submit, which
// queues the URB in finished_, or in unanswered_ when the device gives no answer; discard moves a
// URB from the second to the first, and reap hands finished ones back in order. mutex_ guards
// these two queues, clients_mutex_ the list of open handles.
constexpr std::size_t setup_length = 8;

// Gives an error the shape of a failed ioctl, result -1 with the errno beside it, so handlers can
// pass on the device's answer as it is.
void complete(UMockdevIoctlClient* client, usbfs_errno error) {
    if (error == 0)
        umockdev_ioctl_client_complete(client, 0, 0);
    else
        umockdev_ioctl_client_complete(client, -1, error);
}

// USB sends 16-bit fields low byte first: bytes 0x34 0x12 give 0x1234, whatever the byte order or
// alignment of the machine.
uint16_t le16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

setup_packet parse_setup(const uint8_t* raw) {
    // For example 80 06 00 01 00 00 12 00 reads as request type 0x80, request 6, value 0x0100,
    // index 0, length 18.
    return {raw[0], raw[1], le16(raw + 2), le16(raw + 4), le16(raw + 6)};
}

int urb_status(transfer_status status) {
    switch (status) {
    case transfer_status::stall:
        return -EPIPE;
    case transfer_status::no_device:
        return -ESHUTDOWN;
    // Only ok gets here in practice: submit parks a no_answer URB before it asks for a status.
    default:
        return 0;
    }
}

usbdevfs_urb read_urb(const UMockdevIoctlData& data) {
    // Works on a copy, so changes reach the host's URB only through write_urb. The block must hold
    // at least a whole usbdevfs_urb.
    usbdevfs_urb urb{};
    std::memcpy(&urb, data.data, sizeof urb);
    return urb;
}

void write_urb(UMockdevIoctlData& data, const usbdevfs_urb& urb) {
    std::memcpy(data.data, &urb, sizeof urb);
}

} // namespace

usbfs_node::usbfs_node(std::string path, usb_device& device, topology& bus)
    : path_(std::move(path)), device_(device), bus_(bus) {}

gobject_ptr<UMockdevIoctlBase> usbfs_node::make_handler() {
    gobject_ptr<UMockdevIoctlBase> handler(umockdev_ioctl_base_new());
    // Both signals carry a bare pointer to this node, so the node has to outlive their delivery.
    g_signal_connect(handler.get(), "handle-ioctl", G_CALLBACK(on_ioctl), this);
    g_signal_connect(handler.get(), "client-connected", G_CALLBACK(on_connected), this);
    return handler;
}

// Each client is one open file of the node. umockdev never reports a client that goes, so the
// node keeps them all and asks each whether it is still connected.
void usbfs_node::on_connected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer node) {
    auto* const self = static_cast<usbfs_node*>(node);
    const std::lock_guard<std::mutex> guard(self->clients_mutex_);
    // Pruning at each connection keeps the list from growing with every open and close of a long
    // run.
    self->forget_closed_handles();
    // The signal only lends the client; the list needs a reference of its own to ask about the
    // connection later.
    self->clients_.emplace_back(static_cast<UMockdevIoctlClient*>(g_object_ref(client)));
}

uint32_t usbfs_node::open_handles() {
    const std::lock_guard<std::mutex> guard(clients_mutex_);
    forget_closed_handles();
    return static_cast<uint32_t>(clients_.size());
}

// Run with clients_mutex_ held.
void usbfs_node::forget_closed_handles() {
    clients_.erase(std::remove_if(clients_.begin(), clients_.end(),
                                  [](const gobject_ptr<UMockdevIoctlClient>& client) {
                                      return !umockdev_ioctl_client_get_connected(client.get());
                                  }),
                   clients_.end());
}

gboolean usbfs_node::on_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer node) {
    auto* const self = static_cast<usbfs_node*>(node);
    try {
        self->handle(client);
    } catch (const std::exception& failure) {
        self->bus_.handler_failure(failure.what()); // must not unwind into umockdev's C code
        // The host's call still has to be answered, or it would go on waiting.
        complete(client, EIO);
    }
    return TRUE;
}

void usbfs_node::handle(UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* const arg = umockdev_ioctl_client_get_arg(client);
    // Comes before the live_ check so that transfers finished before the device left can still be
    // collected.
    if (request == static_cast<unsigned long>(USBDEVFS_REAPURBNDELAY))
        return reap(client, arg);
    if (!live_)
        return complete(client, ENODEV);
    switch (request) {
    case static_cast<unsigned long>(USBDEVFS_SUBMITURB):
        return submit(client, arg);
    case static_cast<unsigned long>(USBDEVFS_DISCARDURB):
        return discard(client, arg);
    case static_cast<unsigned long>(USBDEVFS_GET_CAPABILITIES):
        return get_capabilities(client, arg);
    // Both requests pass a block that begins with the interface number, so one handler can read
    // either.
    case static_cast<unsigned long>(USBDEVFS_CLAIMINTERFACE):
    case static_cast<unsigned long>(USBDEVFS_DISCONNECT_CLAIM):
        return claim(client, arg);
    case static_cast<unsigned long>(USBDEVFS_RELEASEINTERFACE):
        return release(client, arg);
    case static_cast<unsigned long>(USBDEVFS_SETINTERFACE):
        return set_interface(client, arg);
    case static_cast<unsigned long>(USBDEVFS_SETCONFIGURATION):
        return set_configuration(client, arg);
    case static_cast<unsigned long>(USBDEVFS_RESET):
        return reset(client);
    case static_cast<unsigned long>(USBDEVFS_GETDRIVER):
        return complete(client, ENODATA); // no kernel driver is bound
    default:
        return complete(client, ENOTTY);
    }
}

void usbfs_node::submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    data_ptr urb_data = resolve(arg, 0, sizeof(usbdevfs_urb));
    if (!urb_data)
        return complete(client, EFAULT);
    usbdevfs_urb urb = read_urb(*urb_data);
    // The length is compared as a signed int, so a negative one is refused too; 8 is the least
    // accepted, a setup packet without data.
    if (urb.type != USBDEVFS_URB_TYPE_CONTROL ||
        urb.buffer_length < static_cast<int>(setup_length)) {
        bus_.handler_failure("only control transfers are simulated");
        return complete(client, EINVAL);
    }
    // Follows the buffer pointer inside the URB, which leads to the setup packet and, right behind
    // it, the data.
    const data_ptr buffer = resolve(urb_data.get(), offsetof(usbdevfs_urb, buffer),
                                    static_cast<std::size_t>(urb.buffer_length));
    if (!buffer)
        return complete(client, EFAULT);

    const setup_packet setup = parse_setup(buffer->data);
    const std::size_t room = static_cast<std::size_t>(urb.buffer_length) - setup_length;
    // Neither the request nor the buffer may be exceeded: with a setup length of 64 and a buffer
    // of 40 bytes, room is 32 and so is data_length.
    const std::size_t data_length = std::min<std::size_t>(setup.length, room);
    uint8_t* const data = buffer->data + setup_length;
    const bytes out_data = setup.device_to_host() ? bytes{} : bytes(data, data + data_length);

    const control_result result = device_.control(setup, out_data);
    // Asked right after the request, so that a complaint is recorded even if the transfer then
    // never completes.
    const std::string failure = device_.take_failure();
    if (!failure.empty())
        bus_.handler_failure(failure);
    // Submission itself succeeds; the URB waits in unanswered_ until the host discards it, and
    // reap does not see it before that.
    if (result.status == transfer_status::no_answer) {
        const std::lock_guard<std::mutex> guard(mutex_);
        unanswered_.push_back(std::move(urb_data));
        return complete(client, 0);
    }
    // A reply longer than the host asked for is cut: 18 bytes for a request of 8 deliver 8.
    const std::size_t delivered = std::min(result.in_data.size(), data_length);
    std::copy_n(result.in_data.begin(), delivered, data);
    urb.status = urb_status(result.status);
    // Counts the data stage alone, without the 8 setup bytes.
    urb.actual_length =
        setup.device_to_host() ? static_cast<int>(delivered) : static_cast<int>(data_length);
    write_urb(*urb_data, urb);
    {
        // Queued before carry_out, so the transfer can be reaped even if the device leaves now.
        // The lock ends with this block, so the bus is not called under mutex_.
        const std::lock_guard<std::mutex> guard(mutex_);
        finished_.push_back(std::move(urb_data));
    }
    carry_out(result.then);
    complete(client, 0);
}

void usbfs_node::reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    const std::lock_guard<std::mutex> guard(mutex_);
    // EAGAIN means nothing has finished yet; on a retired node with an empty queue nothing more is
    // handed out, hence ENODEV.
    if (finished_.empty())
        return complete(client, live_ ? EAGAIN : ENODEV);
    const data_ptr slot = resolve(arg, 0, sizeof(void*));
    if (!slot)
        return complete(client, EFAULT);
    // The pointer must be set before the pop, which drops the queue's hold on the URB.
    umockdev_ioctl_data_set_ptr(slot.get(), 0, finished_.front().get());
    finished_.pop_front();
    complete(client, 0);
}

// The host gave up waiting: the URB comes back cancelled on the next reap.
void usbfs_node::discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    const data_ptr wanted = resolve(arg, 0, sizeof(usbdevfs_urb));
    if (!wanted)
        return complete(client, EFAULT);
    const std::lock_guard<std::mutex> guard(mutex_);
    // Each resolve yields a separate block, so the URB is recognised by its address in the
    // caller's memory. One that has already finished is not found and gives EINVAL.
    const auto found =
        std::find_if(unanswered_.begin(), unanswered_.end(),
                     [&](const data_ptr& urb) { return urb->client_addr == wanted->client_addr; });
    if (found == unanswered_.end())
        return complete(client, EINVAL);
    usbdevfs_urb urb = read_urb(**found);
    // The status usbfs reports for a URB that was cancelled.
    urb.status = -ENOENT;
    urb.actual_length = 0;
    write_urb(**found, urb);
    // Moved out before the erase, which invalidates the iterator.
    finished_.push_back(std::move(*found));
    unanswered_.erase(found);
    complete(client, 0);
}

void usbfs_node::get_capabilities(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    const data_ptr caps = resolve(arg, 0, sizeof(uint32_t));
    if (!caps)
        return complete(client, EFAULT);
    // Matches handle, which lets reaps through after the node is retired.
    const uint32_t value = USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
    std::memcpy(caps->data, &value, sizeof value);
    complete(client, 0);
}

void usbfs_node::claim(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    uint32_t interface = 0;
    if (!read_argument(arg, &interface, sizeof interface))
        return complete(client, EFAULT);
    complete(client, device_.claim(interface));
}

void usbfs_node::release(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    uint32_t interface = 0;
    if (!read_argument(arg, &interface, sizeof interface))
        return complete(client, EFAULT);
    complete(client, device_.release(interface));
}

void usbfs_node::set_interface(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    usbdevfs_setinterface selection{};
    if (!read_argument(arg, &selection, sizeof selection))
        return complete(client, EFAULT);
    complete(client, device_.set_interface(selection.interface, selection.altsetting));
}

void usbfs_node::set_configuration(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    uint32_t value = 0;
    if (!read_argument(arg, &value, sizeof value))
        return complete(client, EFAULT);
    const usbfs_errno error = device_.set_configuration(value);
    // The bus hears only of a change the device accepted, and before the host's call returns.
    if (error == 0)
        bus_.configuration_changed(device_, value);
    complete(client, error);
}

// A device that comes back with other descriptors is a new device to the kernel: the reset
// fails with ENODEV and the old handle is dead.
void usbfs_node::reset(UMockdevIoctlClient* client) {
    const afterwards then = device_.reset();
    carry_out(then);
    // Leaving the bus and coming back anew both end this handle, so only stay counts as success.
    complete(client, then == afterwards::stay ? 0 : ENODEV);
}

// Runs before the ioctl completes, so the host sees the bus already changed when its call
// returns; umockdev's worker may send the uevents itself as this process runs under the preload.
void usbfs_node::carry_out(afterwards then) {
    // Caught here rather than in on_ioctl, so the failure is recorded while the caller still
    // completes with its own result instead of EIO.
    try {
        if (then == afterwards::disappear)
            bus_.take_off(device_);
        else if (then == afterwards::reenumerate)
            bus_.reenumerate(device_);
    } catch (const std::exception& failure) {
        bus_.handler_failure(failure.what()); // must not unwind into umockdev's C code
    }
}

// Follows the pointer stored at offset in parent to length bytes of the caller's memory. On an
// error it records the reason and returns null, which the handlers answer with EFAULT.
usbfs_node::data_ptr usbfs_node::resolve(UMockdevIoctlData* parent, std::size_t offset,
                                         std::size_t length) {
    GError* error = nullptr;
    data_ptr resolved(umockdev_ioctl_data_resolve(parent, offset, length, &error));
    if (error) {
        bus_.handler_failure(std::string("cannot read the caller's memory: ") + error->message);
        g_error_free(error);
        return nullptr;
    }
    return resolved;
}

// Copies a fixed-size argument out of the caller's memory; value must have room for length bytes
// and stays untouched on failure.
bool usbfs_node::read_argument(UMockdevIoctlData* arg, void* value, std::size_t length) {
    const data_ptr block = resolve(arg, 0, length);
    if (!block)
        return false;
    std::memcpy(value, block->data, length);
    return true;
}

} // namespace sim
