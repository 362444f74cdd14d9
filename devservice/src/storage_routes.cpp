// Public storage: free font files and ready-made previews. Objects are looked up by name in the
// libraries, never joined onto a folder, and names that try to climb out are refused all the same.

#include <charconv>
#include <vector>

#include "answers.h"
#include "devservice/previews.h"
#include "file_bytes.h"
#include "preview_images.h"
#include "service_impl.h"

namespace devservice::detail {
namespace {

// The parts are views into the text, which must outlive them. There is always at least one part,
// and empty ones are kept: "a//b" gives "a", "" and "b".
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        // On the last round end is npos; the huge count is cut by substr to what remains.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

bool is_safe_bucket(std::string_view bucket) {
    if (bucket.empty()) return false;
    for (const char c : bucket) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
    }
    return true;
}

// No empty, "." or ".." segment, no backslash, no control character.
bool is_safe_name(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name) {
        // The cast matters where char is signed: bytes of UTF-8 names would be negative and count
        // as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\') return false;
    }
    for (const auto segment : split(name, '/')) {
        // A leading, trailing or doubled slash shows up as an empty segment.
        if (segment.empty() || segment == "." || segment == "..") return false;
    }
    return true;
}

void not_found(httplib::Response& res) { storage_error(res, 404, "not_found", "Object not found"); }

void serve_free_font(DevService::Impl& service, std::string_view name, httplib::Response& res) {
    const auto parts = split(name, '/');
    if (parts.size() != 2) return not_found(res);
    const auto font = service.accounts.any_font(parts[0]);
    // A font that exists but is not free gets the same answer as an unknown one.
    if (!font || font->source != FontSource::Free) return not_found(res);
    for (const auto& file : font->files) {
        if (file.name != parts[1]) continue;
        const auto bytes = read_file(file.path);
        // A file listed in the library but unreadable on disk is also answered with 404.
        if (!bytes) return not_found(res);
        res.status = 200;
        res.set_content(*bytes, file.name.ends_with(".otf") ? "font/otf" : "font/ttf");
        return;
    }
    not_found(res);
}

// "v3/{font id}/{ver}/{weight}/{size}/{key}.png", made for the sample sentence of a font's current version.
void serve_ready_preview(DevService::Impl& service, std::string_view name, httplib::Response& res) {
    const auto parts = split(name, '/');
    if (parts.size() != 6 || parts[0] != "v3") return not_found(res);
    const auto font = service.accounts.any_font(parts[1]);
    // Only the current version is served, so a path with an older one, or a font without a
    // version, is not found.
    if (!font || !font->ver || font->ver->empty() || *font->ver != parts[2]) return not_found(res);
    int size = 0;
    const auto [end, error] = std::from_chars(parts[4].data(), parts[4].data() + parts[4].size(), size);
    // The number must fill the whole segment: "24px" parses as 24 but stops early and is refused.
    if (error != std::errc{} || end != parts[4].data() + parts[4].size() || size < min_preview_size ||
        size > max_preview_size) {
        return not_found(res);
    }
    // Building the name again from its parts and comparing it checks the key, which is not parsed
    // on its own. It comes before the image is fetched, so a wrong key costs no such work.
    if (preview_object_name(parts[1], parts[2], parts[3], size, sample_sentence) != name) return not_found(res);
    auto png = preview_png(service, parts[1], parts[3], sample_sentence, size);
    if (!png) return not_found(res);
    res.status = 200;
    res.set_content(std::move(*png), "image/png");
}

}  // namespace

void handle_storage(DevService::Impl& service, const httplib::Request&, httplib::Response& res,
                    std::string_view object_path) {
    const std::size_t slash = object_path.find('/');
    const std::string_view bucket = object_path.substr(0, slash);
    // Split at the first slash only: "b/x/y" gives bucket "b" and name "x/y". Without a slash the
    // name is empty and is refused below.
    const std::string_view name = slash == std::string_view::npos ? std::string_view{} : object_path.substr(slash + 1);
    // Names are checked before the bucket is chosen, so a bad name in an unknown bucket gives 400,
    // not 404.
    if (!is_safe_bucket(bucket) || !is_safe_name(name)) {
        return storage_error(res, 400, "invalid_name", "Invalid object name");
    }
    if (bucket == free_fonts_bucket) return serve_free_font(service, name, res);
    if (bucket == tester_cache_bucket) return serve_ready_preview(service, name, res);
    storage_error(res, 404, "not_found", "Bucket not found");
}

}  // namespace devservice::detail
