// SPDX-License-Identifier: MIT
#include "core/messages.h"
#include "engine/engine_context.h"
#include "engine/options.h"

// The help goes through print_err, whereas the version text goes through print_out. Nothing is
// returned, so the caller decides which status follows.
void print_usage(engine_context& ctx) {
    // The adjacent literals join into one string, which is passed as the argument of "%s" so that
    // a percent sign added to the help would be printed as it is. The tabs assume stops of eight
    // columns: "  -h --help" ends at column 11, and three tabs bring its description to column 32.
    // A switch too long for that column has its description on the next line, behind four tabs.
    // The unnumbered words at the end, from leave to <length>, are parts of the -s string, joined
    // with ':', and not switches of their own.
    print_err(ctx, "%s",
              "Usage: zimflash [options] ...\n"
              "  -h --help\t\t\tPrint this help message\n"
              "  -V --version\t\t\tPrint the version number\n"
              "  -v --verbose\t\t\tPrint verbose debug statements\n"
              "  -l --list\t\t\tList currently attached DFU capable devices\n"
              "  -L --leave\t\t\tLeave DFU mode without flashing and run program at address\n"
              "  -e --detach\t\t\tDetach currently attached DFU capable devices\n"
              "  -E --detach-delay seconds\tTime to wait before reopening a device after detach\n"
              "  -d --device <vendor>:<product>[,<vendor_dfu>:<product_dfu>]\n"
              "\t\t\t\tSpecify Vendor/Product ID(s) of DFU device\n"
              "  -n --devnum <dnum>\t\tMatch given device number (devnum from --list)\n"
              "  -p --path <bus-port. ... .port>\tSpecify path to DFU device\n"
              "  -c --cfg <config_nr>\t\tSpecify the Configuration of DFU device\n"
              "  -i --intf <intf_nr>\t\tSpecify the DFU Interface number\n"
              "  -S --serial <serial_string>[,<serial_string_dfu>]\n"
              "\t\t\t\tSpecify Serial String of DFU device\n"
              "  -a --alt <alt>\t\tSpecify the Altsetting of the DFU Interface\n"
              "\t\t\t\tby name or by number\n"
              "  -t --transfer-size <size>\tSpecify the number of bytes per USB Transfer\n"
              "  -U --upload <file>\t\tRead firmware from device into <file>\n"
              "  -Z --upload-size <bytes>\tSpecify the expected upload size in bytes\n"
              "  -D --download <file>\t\tWrite firmware from <file> into device\n"
              "  -R --reset\t\t\tIssue USB Reset signalling once we're finished\n"
              "  -w --wait\t\t\tWait for device to appear\n"
              "  -s --dfuse-address address<:...>\tST DfuSe mode string, specifying target\n"
              "\t\t\t\taddress for raw file download or upload (not\n"
              "\t\t\t\tapplicable for DfuSe file (.dfu) downloads).\n"
              "\t\t\t\tAdd more DfuSe options separated with ':'\n"
              "\t\tleave\t\tLeave DFU mode (jump to application)\n"
              "\t\tmass-erase\tErase the whole device (requires \"force\")\n"
              "\t\tunprotect\tErase read protected device (requires \"force\")\n"
              "\t\twill-reset\tExpect device to reset (e.g. option bytes write)\n"
              "\t\tforce\t\tYou really know what you are doing!\n"
              "\t\tfast\t\tSpeed up by ignoring poll timeout (experimental)\n"
              "\t\t<length>\tLength of firmware to upload from device\n");
}

void print_version(engine_context& ctx) {
    // Here the text itself is the format string, so a percent sign added to it must be doubled.
    // The second line break leaves an empty line before the notice.
    print_out(ctx, "zimflash 0.11-msvc\n\n");
    // This text is a format string too, and the same rule for percent signs holds.
    print_out(ctx,
              "Written by the TolvekStation PRO Firmware Updater developers.\n"
              "This program comes with ABSOLUTELY NO WARRANTY, to the extent permitted by law.\n"
              "\n");
}
