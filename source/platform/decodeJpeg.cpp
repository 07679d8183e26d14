/*
 * Decodes in two guarded steps, readHeader and then readPixels, and copies the RGB rows into an
 * image. Each step sets its own jump target before it calls the library, because an error inside
 * jumps to the latest one. The size is checked between the steps, before any pixel memory is
 * allocated, and the Decompressor frees the library's memory on every return.
 */
#include "platform/decodeJpeg.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

extern "C"
{
#include <jpeglib.h>
}

namespace vexa
{

namespace
{
    // The library's memory for one decode, well above what a picture of the
    // largest side allowed needs.
    constexpr long maxLibraryMemory = 96L * 1024 * 1024;

    // The manager must stay the first member: the library hands back only a pointer to it, which
    // jumpBack casts to the whole struct.
    struct ErrorJump
    {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

    [[noreturn]] void jumpBack (j_common_ptr info)
    {
        std::longjmp (reinterpret_cast<ErrorJump*> (info->err)->jump, 1);
    }

    // Replaces the library's default, which prints its messages to stderr.
    void quiet (j_common_ptr) {}

    // Only plain C objects live across the jumps of these two.
    bool readHeader (jpeg_decompress_struct& info, ErrorJump& error, const unsigned char* data, size_t size)
    {
        // Zero when the target is set; an error in the calls below comes back here with 1.
        if (setjmp (error.jump) != 0)
            return false;

        jpeg_mem_src (&info, data, (unsigned long) size);
        if (jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK)
            return false;
        if (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB)
            return false;
        info.out_color_space = JCS_RGB;
        // Fills in the output size without starting the decode, so the caller can check it first.
        jpeg_calc_output_dimensions (&info);
        return true;
    }

    bool readPixels (jpeg_decompress_struct& info, ErrorJump& error, unsigned char* rgb, JDIMENSION width, JDIMENSION height)
    {
        if (setjmp (error.jump) != 0)
            return false;

        // The buffer was sized for exactly these dimensions at three bytes a pixel; anything else
        // would write outside it.
        if (! jpeg_start_decompress (&info) || info.output_components != 3 || info.output_width != width
            || info.output_height != height)
            return false;

        while (info.output_scanline < height)
        {
            JSAMPROW row = rgb + (size_t) info.output_scanline * width * 3;
            if (jpeg_read_scanlines (&info, &row, 1) != 1)
                return false;
        }
        jpeg_finish_decompress (&info);
        return true;
    }

    struct Decompressor
    {
        Decompressor()
        {
            // The error manager has to be in place before the create call, which may already
            // report through it; info.mem exists only after that call.
            info.err = jpeg_std_error (&error.manager);
            error.manager.error_exit = jumpBack;
            error.manager.output_message = quiet;
            jpeg_create_decompress (&info);
            info.mem->max_memory_to_use = maxLibraryMemory;
        }
        ~Decompressor() { jpeg_destroy_decompress (&info); }

        jpeg_decompress_struct info {};
        ErrorJump error {};
    };
} // namespace

juce::Image decodeJpeg (const void* data, size_t size, int maxSide)
{
    if (data == nullptr || size < 4)
        return {};

    Decompressor d;
    if (! readHeader (d.info, d.error, static_cast<const unsigned char*> (data), size))
        return {};

    const auto width = d.info.output_width, height = d.info.output_height;
    if (width == 0 || height == 0 || width > (JDIMENSION) maxSide || height > (JDIMENSION) maxSide)
        return {};

    std::vector<unsigned char> rgb ((size_t) width * height * 3);
    if (! readPixels (d.info, d.error, rgb.data(), width, height))
        return {};

    // Not cleared, as the loops below write every pixel.
    juce::Image image (juce::Image::RGB, (int) width, (int) height, false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < (int) height; ++y)
    {
        const auto* src = rgb.data() + (size_t) y * width * 3;
        for (int x = 0; x < (int) width; ++x, src += 3)
            pixels.setPixelColour (x, y, juce::Colour (src[0], src[1], src[2]));
    }
    return image;
}

} // namespace vexa
