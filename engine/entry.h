// SPDX-License-Identifier: MIT
#pragma once

#include "core/clock.h"
#include "core/context.h"
#include "dfu/firmware_file.h"
#include "engine/engine_context.h"

#include <cstdint>
#include <vector>

// One engine call, parsed like a command line. In list mode it returns the number of matching
// interfaces (the outcome tells a count from a status). Otherwise it returns an engine_status
// (core/status.h):
//   STATUS_OK           the operation, the help or the version succeeded
//   STATUS_USAGE        a wrong command line, option value, transfer size or file ID
//   STATUS_DATA_ERROR   a firmware file, DfuSe file or image that cannot be used as it is
//   STATUS_NO_INPUT     the firmware file cannot be opened, or a DfuSe file ends too early
//   STATUS_SOFTWARE     exhausted memory, or a size or command the engine cannot handle
//   STATUS_CANT_CREATE  the upload's output file cannot be created
//   STATUS_IO_ERROR     no one device to work with, or a USB request, transfer or file write
//                       failed
//   STATUS_PROTOCOL     the device stays in run-time mode, will not settle or breaks the DfuSe
//                       protocol
//   STATUS_FAILED       the device did not go back to dfuIDLE, or a DfuSe leave failed
// dfumain and dfumain_with_file run on the process-wide default context.
int32_t dfumain(int32_t argc, char** argv);

// As dfumain, with `file` (may be null) as the firmware file of a download.
int32_t dfumain_with_file(int32_t argc, char** argv, const char* file);

// As dfumain_with_file, on `ctx`; ctx.outcome then holds the typed result of the call.
int32_t dfumain_on(engine_context& ctx, int32_t argc, char** argv, const char* file);

// Loads a firmware file as a download does (its suffix and prefix optional), on `ctx`: a file
// that cannot be used gives its status and cause instead of ending anything.
engine_result load_firmware_file(engine_context& ctx, firmware_file& file);

// The devices on the bus with the TolvekStation's boot loader's IDs (or `vendor`:`product`), found
// without opening any, so that a device another call is updating is not disturbed; serial numbers
// stay empty. False when USB cannot be reached.
bool list_attached_devices(uint16_t vendor, uint16_t product, std::vector<listed_device>& devices);

// The default context's sinks, clock and last outcome, for callers of dfumain; set them only
// while no call runs on the default context.
void register_progress_callback(progress_callback_fn callback);
void register_message_sink(engine_message_sink sink, void* user_data);
engine_clock set_engine_clock(engine_clock clock);
const engine_call_outcome& last_engine_call_outcome();
