// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The TolvekStation PRO, as its boot loader lays out its memory and decides what to start: the
// one place that knows the product. Generic DfuSe code never includes it; the entry chooses its
// policy for raw image downloads, and the updater reads its limits from here.

// The device's flash, where an image starts.
constexpr uint32_t TOLVEK_FLASH_START = 0x08000000;

// Start of the page that holds the success flag. The boot loader starts the firmware only while
// that page holds the flag.
constexpr uint32_t FLAG_PAGE_ADDRESS = 0x0807C000;
// Stored at FLAG_PAGE_ADDRESS only after the whole image was written.
constexpr uint32_t SUCCESS_FLAG_VALUE = 0xDEADBEEF;
constexpr uint32_t SUCCESS_FLAG_LENGTH = 4;

// The largest image: everything below the flag page.
constexpr uint32_t TOLVEK_IMAGE_MAX_BYTES = FLAG_PAGE_ADDRESS - TOLVEK_FLASH_START;

// The RAM of the device's class (96 KiB of SRAM); an initial stack pointer may equal its end,
// where the stack starts.
constexpr uint32_t TOLVEK_RAM_START = 0x20000000;
constexpr uint32_t TOLVEK_RAM_END = 0x20018000;

// The pause before each report of the flag's phase, so that a person sees each of them.
constexpr uint32_t FLAG_REPORT_DELAY_MS = 2000;

// The device's boot loader as the window names it in the engine's argument vectors.
constexpr uint16_t TOLVEK_DFU_VENDOR = 0x0483;
constexpr uint16_t TOLVEK_DFU_PRODUCT = 0xdf11;
