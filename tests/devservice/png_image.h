/*
 * Turns PNG bytes held in memory into an Image whose pixels tests can examine. decode_png() feeds
 * the bytes to cairo through a read callback, paints the result onto a surface of one fixed pixel
 * format and copies that out row by row. The Image owns its pixels, so it outlives the cairo
 * surfaces and the input string.
 */
#pragma once

// Decodes a PNG with cairo, to look at the pixels of a preview.

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devservice::testing {

struct Image {
    int width = 0;
    int height = 0;
    /// Premultiplied ARGB, one word per pixel, row after row.
    std::vector<std::uint32_t> pixels;

    // x and y must lie inside the image, as nothing checks them. With a width of 10, the pixel at
    // x 3, y 2 is element 23.
    [[nodiscard]] unsigned alpha(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)] >> 24U; }
    /// Pixels that are not fully transparent.
    [[nodiscard]] std::size_t inked() const {
        std::size_t count = 0;
        for (const auto p : pixels) count += (p >> 24U) != 0 ? 1 : 0;
        return count;
    }
    /// The first row with ink, or -1.
    [[nodiscard]] int top_ink_row() const {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (alpha(x, y) != 0) return y;
            }
        }
        return -1;
    }
};

inline std::optional<Image> decode_png(const std::string& bytes) {
    struct Reader {
        const std::string* data;
        std::size_t offset = 0;
    } reader{&bytes};
    // Captures nothing, so that it converts to the plain function pointer cairo asks for; the
    // position travels through closure instead.
    const auto read = [](void* closure, unsigned char* out, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        // A request that goes past the end fails as a whole, so a truncated PNG becomes a read
        // error and then nullopt.
        if (r->offset + length > r->data->size()) return CAIRO_STATUS_READ_ERROR;
        std::copy_n(r->data->data() + r->offset, length, out);
        r->offset += length;
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(read, &reader);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // Cairo reports failure through an error surface, not a null pointer, and this must be
        // released too.
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    Image image;
    // Cairo picks the surface format from the PNG, so an image without alpha may arrive in another
    // layout. Painting onto ARGB32 gives the loop below a single one.
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface),
                                                       cairo_image_surface_get_height(surface));
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, surface, 0, 0);
    // SOURCE copies colour and alpha as they are instead of blending them over the target.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo requires a flush before the pixel memory is read directly.
    cairo_surface_flush(argb);
    image.width = cairo_image_surface_get_width(argb);
    image.height = cairo_image_surface_get_height(argb);
    // Rows may be padded, so the row offset uses the stride and not width * 4.
    const int stride = cairo_image_surface_get_stride(argb);
    const unsigned char* data = cairo_image_surface_get_data(argb);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t word = 0;
            // Copying four bytes into the word keeps the machine's own byte order, which is how
            // cairo stores ARGB32, so alpha ends up in the top eight bits.
            std::copy_n(data + y * stride + x * 4, 4, reinterpret_cast<unsigned char*>(&word));
            image.pixels.push_back(word);
        }
    }
    cairo_surface_destroy(argb);
    cairo_surface_destroy(surface);
    return image;
}

}  // namespace devservice::testing
