// SPDX-License-Identifier: MIT
// Writes the demo's sample firmware image: 492000 bytes that look like a small program (a vector
// table, then code-like words), the size of the updater's full image.
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Fills a buffer with a table of 64 words followed by pseudo-random ones, then writes it to the
// single path given on the command line. The generator starts from a fixed state, so every run
// yields the same bytes. A wrong argument count, a file that cannot be opened and a failed write
// each end with a status of their own.
constexpr uint32_t IMAGE_SIZE = 492000;
constexpr uint32_t FLASH_BASE = 0x08000000;
constexpr uint32_t STACK_TOP = 0x20010000;
constexpr uint32_t VECTOR_COUNT = 64;

void put_le32(std::vector<uint8_t>& image, uint32_t offset, uint32_t value) {
    for (uint32_t i = 0; i < 4; ++i)
        image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> sample_image() {
    std::vector<uint8_t> image(IMAGE_SIZE);
    put_le32(image, 0, STACK_TOP);
    // Vector 1 becomes 0x08000409 and vector 63 becomes 0x080005F9.
    for (uint32_t vector = 1; vector < VECTOR_COUNT; ++vector)
        put_le32(image, vector * 4, FLASH_BASE + 0x400 + vector * 8 + 1);
    uint32_t state = 0x2545F491;
    for (uint32_t offset = VECTOR_COUNT * 4; offset + 4 <= IMAGE_SIZE; offset += 4) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        put_le32(image, offset, state);
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_firmware OUTPUT\n");
        return 64;
    }
    const std::vector<uint8_t> image = sample_image();
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 73;
    }
    const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    // Closes even after a short write; buffered bytes may fail only here, so both results count.
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[1]);
        return 74;
    }
    return 0;
}
