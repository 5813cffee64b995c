#include "platform/mime.h"

#include <gio/gio.h>

#include <map>

#include "platform/ascii.h"
#include "platform/profile.h"

namespace orvane {
namespace {

// Owns one g_free()-able string.
struct GFreeString {
    gchar* p = nullptr;
    explicit GFreeString(gchar* s) : p(s) {}
    ~GFreeString() { g_free(p); }
    GFreeString(const GFreeString&) = delete;
    GFreeString& operator=(const GFreeString&) = delete;
    std::string str() const { return p ? std::string(p) : std::string(); }
};

struct GObjectRef {
    GAppInfo* p = nullptr;
    explicit GObjectRef(GAppInfo* o) : p(o) {}
    ~GObjectRef() {
        if (p) g_object_unref(p);
    }
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
};

// Every type (with its subtypes) that runs as a program rather than opening
// as a document.
constexpr const char* kProgramTypes[] = {
    "application/x-executable",
    "application/x-pie-executable",
    "application/x-sharedlib",
    "application/x-shellscript",
    "application/x-csh",
    "application/x-perl",
    "application/x-ruby",
    "application/x-php",
    "application/x-awk",
    "text/x-python",
    "text/x-python3",
    "text/tcl",
    "text/x-lua",
    "application/x-desktop",
    "application/vnd.appimage",
    "application/x-iso9660-appimage",
    "application/x-java-archive",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-ms-ne-executable",
    "application/vnd.microsoft.portable-executable",
    "application/x-msi",
    "application/x-ms-shortcut",
    "application/x-msdos-program",
    "application/x-bat",
};

// Extensions that are programs whatever the MIME database says of them.
constexpr const char* kProgramExtensions[] = {"com", "exe", "pif", "bat"};

std::map<std::string, int>& ClassCache() {
    static std::map<std::string, int> cache;
    return cache;
}

std::optional<std::string> ExtensionAssociation(const std::string& ext) {
    std::string v = GetProfileString("win.ini", "Extensions", ext, "");
    if (v.empty()) return std::nullopt;
    return v;
}

int ClassifyExtension(const std::string& lower) {
    for (const char* p : kProgramExtensions)
        if (lower == p) return FILE_CLASS_PROGRAM;
    const std::string type = MimeTypeOfName("x." + lower);
    if (IsExecutableType(type)) return FILE_CLASS_PROGRAM;
    if (ExtensionAssociation(lower)) return FILE_CLASS_DOCUMENT;
    if (!lower.empty() && type != "application/octet-stream" && DefaultApplicationFor(type))
        return FILE_CLASS_DOCUMENT;
    return FILE_CLASS_OTHER;
}

}  // namespace

std::string MimeTypeOfName(std::string_view fileName) {
    const std::string name(fileName);
    gboolean uncertain = FALSE;
    GFreeString content(g_content_type_guess(name.c_str(), nullptr, 0, &uncertain));
    if (!content.p) return "application/octet-stream";
    GFreeString mime(g_content_type_get_mime_type(content.p));
    std::string out = mime.str();
    return out.empty() ? std::string("application/octet-stream") : out;
}

std::optional<DefaultApp> DefaultApplicationFor(std::string_view mimeType) {
    const std::string type(mimeType);
    GFreeString content(g_content_type_from_mime_type(type.c_str()));
    GObjectRef app(g_app_info_get_default_for_type(content.p ? content.p : type.c_str(), FALSE));
    if (!app.p) return std::nullopt;
    DefaultApp out;
    auto text = [](const char* s) { return s ? std::string(s) : std::string(); };
    out.id = text(g_app_info_get_id(app.p));
    out.name = text(g_app_info_get_name(app.p));
    out.executable = text(g_app_info_get_executable(app.p));
    out.commandLine = text(g_app_info_get_commandline(app.p));
    return out;
}

bool IsExecutableType(std::string_view mimeType) {
    if (mimeType.empty()) return false;
    const std::string type(mimeType);
    GFreeString content(g_content_type_from_mime_type(type.c_str()));
    const char* t = content.p ? content.p : type.c_str();
    for (const char* base : kProgramTypes) {
        GFreeString baseType(g_content_type_from_mime_type(base));
        if (g_content_type_is_a(t, baseType.p ? baseType.p : base)) return true;
    }
    return false;
}

int FileClassOfExtension(std::string_view ext) {
    const std::string lower = LowerAscii(ext);
    auto& cache = ClassCache();
    if (auto it = cache.find(lower); it != cache.end()) return it->second;
    const int c = ClassifyExtension(lower);
    cache.emplace(lower, c);
    return c;
}

void ForgetFileClasses() { ClassCache().clear(); }

}  // namespace orvane
