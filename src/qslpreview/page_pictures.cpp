// SPDX-License-Identifier: GPL-3.0-or-later
#include "qslpreview/page_pictures.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <poppler.h>

#include <cmath>
#include <memory>

#include "files/failure.h"

namespace qsl::preview {

namespace {

// Draws the pages of a PDF held in memory, each into a string of SVG or PNG bytes. DrawPdfPages
// opens the document with poppler and hands its pages one by one to PageAsSvg or PageAsPng, where
// cairo delivers its output in pieces to AppendTo, which adds them to the string behind `bytes`.
// Cairo reports trouble as a status, which these functions turn into Failure; the owning pointers
// release the poppler and cairo objects when that is thrown.
cairo_status_t AppendTo(void* bytes, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(bytes)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

template <typename T, void (*Free)(T*)>
struct Freed {
    void operator()(T* object) const { Free(object); }
};
// One deleter serves both the document and the page, as either pointer converts to void*.
void Unref(void* object) { g_object_unref(object); }
using Document = std::unique_ptr<PopplerDocument, Freed<void, Unref>>;
using Page = std::unique_ptr<PopplerPage, Freed<void, Unref>>;
using Surface = std::unique_ptr<cairo_surface_t, Freed<cairo_surface_t, cairo_surface_destroy>>;
using Context = std::unique_ptr<cairo_t, Freed<cairo_t, cairo_destroy>>;

// Throws Failure when cairo could not draw the picture.
void RequireDrawn(cairo_t* cr, cairo_surface_t* surface) {
    // Cairo keeps an error in the object where it happened, so one look after the drawing covers
    // the calls before it.
    const cairo_status_t status =
        cairo_status(cr) != CAIRO_STATUS_SUCCESS ? cairo_status(cr) : cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw Failure(std::string("the picture could not be drawn: ") + cairo_status_to_string(status));
}

std::string PageAsSvg(PopplerPage* page) {
    double width = 0, height = 0;
    poppler_page_get_size(page, &width, &height);
    std::string svg;
    // The surface writes to `svg` by address until it is finished, so the string is declared first
    // and outlives it.
    const Surface surface(cairo_svg_surface_create_for_stream(&AppendTo, &svg, width, height));
    {
        const Context cr(cairo_create(surface.get()));
        poppler_page_render_for_printing(page, cr.get());
        cairo_show_page(cr.get());
        RequireDrawn(cr.get(), surface.get());
    }
    // Finishing writes out the rest of the SVG; without it the text could be incomplete. The
    // status is read again because these last writes can fail too.
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw Failure(std::string("the picture could not be drawn: ") +
                      cairo_status_to_string(cairo_surface_status(surface.get())));
    return svg;
}

std::string PageAsPng(PopplerPage* page, double dotsPerInch) {
    double width = 0, height = 0;
    poppler_page_get_size(page, &width, &height);
    // Page sizes are in points, 72 to the inch. At 144 dots an inch the scale is 2, and a page
    // 100.25 points wide needs 200.5 pixels, rounded up to 201 so that its edge is not cut.
    const double scale = dotsPerInch / 72;
    const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(width * scale)),
                                                     static_cast<int>(std::ceil(height * scale))));
    const Context cr(cairo_create(surface.get()));
    // A new RGB24 surface is black and a PDF page need not paint its own background, so white goes
    // down first.
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_scale(cr.get(), scale, scale);
    poppler_page_render(page, cr.get());
    RequireDrawn(cr.get(), surface.get());
    std::string png;
    if (cairo_surface_write_to_png_stream(surface.get(), &AppendTo, &png) != CAIRO_STATUS_SUCCESS)
        throw Failure("the picture could not be drawn as PNG");
    return png;
}

}  // namespace

bool IsPdf(std::string_view bytes) { return bytes.starts_with("%PDF-"); }

std::vector<std::string> DrawPdfPages(std::string_view pdf, PictureFormat format, double dotsPerInch) {
    GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
    GError* error = nullptr;
    const Document document(poppler_document_new_from_bytes(bytes, nullptr, &error));
    // Drops this function's reference whether or not the document opened; an open document holds
    // its own.
    g_bytes_unref(bytes);
    if (!document) {
        // The message belongs to the GError, so it is copied before the error is freed.
        const std::string reason = error != nullptr ? error->message : "poppler gives no reason";
        if (error != nullptr) g_error_free(error);
        throw Failure("not a PDF that can be read: " + reason);
    }
    const int pages = poppler_document_get_n_pages(document.get());
    if (pages < 1) throw Failure("a PDF without a page");
    std::vector<std::string> pictures;
    for (int at = 0; at < pages; ++at) {
        const Page page(poppler_document_get_page(document.get(), at));
        // Poppler counts pages from 0, the message from 1. One unreadable page ends the whole run.
        if (!page) throw Failure("page " + std::to_string(at + 1) + " of the PDF cannot be read");
        pictures.push_back(format == PictureFormat::Svg ? PageAsSvg(page.get()) : PageAsPng(page.get(), dotsPerInch));
    }
    return pictures;
}

}  // namespace qsl::preview
