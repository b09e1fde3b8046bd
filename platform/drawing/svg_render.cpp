#include "platform/drawing/svg_render.h"

#include <cairo.h>
#include <dlfcn.h>
#include <librsvg/rsvg.h>
#include <math.h>

#include <mutex>

#include "platform/drawing/premultiplied_rows.h"


namespace {

// librsvg and cairo are loaded on the first render, not at start: their fifty libraries would
// double the time of every run that writes SVG or reads info.
struct Renderer {
    bool loaded = false;
    std::string failure;
    decltype(&rsvg_handle_new_from_data) new_from_data;
    decltype(&rsvg_handle_render_document) render_document;
    decltype(&g_object_unref) object_unref;
    decltype(&g_error_free) error_free;
    decltype(&cairo_image_surface_create) surface_create;
    decltype(&cairo_surface_status) surface_status;
    decltype(&cairo_status_to_string) status_to_string;
    decltype(&cairo_create) create;
    decltype(&cairo_scale) scale;
    decltype(&cairo_destroy) destroy;
    decltype(&cairo_surface_flush) surface_flush;
    decltype(&cairo_surface_destroy) surface_destroy;
    decltype(&cairo_image_surface_get_data) surface_data;
    decltype(&cairo_image_surface_get_stride) surface_stride;
};

template <typename Function>
bool Find(void* library, const char* name, Function* function, std::string* failure) {
    *function = (Function)dlsym(library, name);
    if (*function == nullptr && failure->empty()) *failure = std::string("librsvg has no ") + name;
    return *function != nullptr;
}

const Renderer& TheRenderer() {
    static Renderer renderer;
    static std::once_flag once;
    std::call_once(once, [] {
        Renderer& r = renderer;
        void* rsvg = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
        void* cairo = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
        if (rsvg == nullptr || cairo == nullptr) {
            const char* why = dlerror();
            r.failure = std::string("cannot load librsvg to render the drawing (librsvg2-2): ") + (why ? why : "");
            return;
        }
        std::string& f = r.failure;
        r.loaded = Find(rsvg, "rsvg_handle_new_from_data", &r.new_from_data, &f) &
                   Find(rsvg, "rsvg_handle_render_document", &r.render_document, &f) &
                   Find(rsvg, "g_object_unref", &r.object_unref, &f) & Find(rsvg, "g_error_free", &r.error_free, &f) &
                   Find(cairo, "cairo_image_surface_create", &r.surface_create, &f) &
                   Find(cairo, "cairo_surface_status", &r.surface_status, &f) &
                   Find(cairo, "cairo_status_to_string", &r.status_to_string, &f) & Find(cairo, "cairo_create", &r.create, &f) &
                   Find(cairo, "cairo_scale", &r.scale, &f) & Find(cairo, "cairo_destroy", &r.destroy, &f) &
                   Find(cairo, "cairo_surface_flush", &r.surface_flush, &f) &
                   Find(cairo, "cairo_surface_destroy", &r.surface_destroy, &f) &
                   Find(cairo, "cairo_image_surface_get_data", &r.surface_data, &f) &
                   Find(cairo, "cairo_image_surface_get_stride", &r.surface_stride, &f);
    });
    return renderer;
}

const double kMostPixelsASide = 32767;  // cairo's image surfaces

int32_t Pixels(double value) {
    const double rounded = floor(value + 0.5);
    return rounded < 1 ? 1 : rounded > kMostPixelsASide ? (int32_t)kMostPixelsASide + 1 : (int32_t)rounded;
}

}  // namespace

bool ChooseRenderSize(const Drawing& drawing, const RenderRequest& options, RenderSize* size, std::string* why) {
    const double inches_x = DrawingWidthInches(drawing), inches_y = DrawingHeightInches(drawing);
    if (options.width > 0 && options.height > 0) {
        size->width = options.width;
        size->height = options.height;
    } else if (options.width > 0) {
        size->width = options.width;
        size->height = Pixels(options.width * inches_y / inches_x);
    } else if (options.height > 0) {
        size->height = options.height;
        size->width = Pixels(options.height * inches_x / inches_y);
    } else {
        size->width = Pixels(inches_x * options.dpi);
        size->height = Pixels(inches_y * options.dpi);
    }
    if (size->width > kMostPixelsASide || size->height > kMostPixelsASide) {
        *why = "the page at " + std::to_string(inches_x) + " x " + std::to_string(inches_y) +
               " inches is more than 32767 pixels a side at this size; --dpi, --width or --height makes it smaller";
        return false;
    }
    size->x_dpi = (int32_t)floor(size->width / inches_x + 0.5);
    size->y_dpi = (int32_t)floor(size->height / inches_y + 0.5);
    return true;
}

SvgRender::~SvgRender() {
    if (surface_ != nullptr) TheRenderer().surface_destroy((cairo_surface_t*)surface_);
}

bool SvgRender::Render(const std::string& svg, const Drawing& drawing, const RenderSize& size, std::string* why) {
    const Renderer& r = TheRenderer();
    if (!r.loaded) return *why = r.failure, false;
    GError* error = nullptr;
    RsvgHandle* handle = r.new_from_data((const guint8*)svg.data(), svg.size(), &error);
    if (handle == nullptr) {
        *why = std::string("librsvg cannot read our SVG: ") + (error != nullptr ? error->message : "no reason given");
        if (error != nullptr) r.error_free(error);
        return false;
    }
    cairo_surface_t* surface = r.surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height);
    if (r.surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        *why = std::string("cairo: ") + r.status_to_string(r.surface_status(surface));
        r.surface_destroy(surface);
        r.object_unref(handle);
        return false;
    }
    cairo_t* cr = r.create(surface);
    // The page's own proportions in the viewport, stretched to the size asked for; within a
    // pixel of them (a side's rounding) the viewport is the surface itself, unscaled.
    double natural_height = size.width * DrawingHeightInches(drawing) / DrawingWidthInches(drawing);
    if (fabs(natural_height - size.height) < 1) {
        natural_height = size.height;
    } else {
        r.scale(cr, 1.0, size.height / natural_height);
    }
    RsvgRectangle viewport = {0, 0, (double)size.width, natural_height};
    const bool drawn = r.render_document(handle, cr, &viewport, &error);
    r.destroy(cr);
    r.object_unref(handle);
    if (!drawn) {
        *why = std::string("librsvg cannot render our SVG: ") + (error != nullptr ? error->message : "no reason given");
        if (error != nullptr) r.error_free(error);
        r.surface_destroy(surface);
        return false;
    }
    r.surface_flush(surface);
    surface_ = surface;
    width_ = size.width;
    height_ = size.height;
    return true;
}

void SvgRender::RowRgba(int32_t y, uint8_t* out) const {
    cairo_surface_t* surface = (cairo_surface_t*)surface_;
    PremultipliedToRgba((const uint32_t*)(TheRenderer().surface_data(surface) +
                                          (size_t)y * (size_t)TheRenderer().surface_stride(surface)),
                        width_, out);
}

void SvgRender::RowOver(int32_t y, const uint8_t color[3], uint8_t* out) const {
    cairo_surface_t* surface = (cairo_surface_t*)surface_;
    PremultipliedOver((const uint32_t*)(TheRenderer().surface_data(surface) +
                                        (size_t)y * (size_t)TheRenderer().surface_stride(surface)),
                      width_, color, out);
}
