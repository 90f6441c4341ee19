#include "sheets/sheets_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "build_info.h"
#include "console/cp437.h"
#include "core/failure.h"
#include "core/file_error.h"
#include "core/safe_file.h"

namespace qsl::sheets {

namespace {

std::string Utf8(std::string_view cp437) {
    std::string text;
    text.reserve(cp437.size());
    for (const char byte : cp437) text += cp437::ToUtf8(static_cast<std::uint8_t>(byte));
    return text;
}

void ToUtf8(LabelText& text) {
    for (LabelLine& line : text.lines) line.text = Utf8(line.text);
}

// The run as the library takes it: every text in UTF-8.
PageRun InUtf8(const PageRun& run) {
    PageRun converted = run;
    for (PageLabel& label : converted.labels) {
        ToUtf8(label.text);
        ToUtf8(label.closing);
        for (std::string& title : label.table.columns) title = Utf8(title);
        for (std::vector<std::string>& row : label.table.rows)
            for (std::string& cell : row) cell = Utf8(cell);
    }
    return converted;
}

}  // namespace

SheetsLibrary::SheetsLibrary(const char* file) {
    // Never closed: pango and fontconfig keep caches of their own for as
    // long as the program runs, and a second load finds the library there.
    void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw Failure(std::string("The page library cannot be loaded: ") + ::dlerror());
    using Entry = const SheetsModule* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, kSheetsModuleEntry));
    module_ = entry != nullptr ? entry() : nullptr;
    if (module_ == nullptr) throw Failure(std::string("The page library ") + file + " is not qslprint's");
    if (std::strcmp(module_->version, build::kVersion) != 0)
        throw Failure(std::string("The page library is of qslprint ") + module_->version + ", not " + build::kVersion);
}

Stock SheetsLibrary::FindStock(std::string_view name, const TemplateDirectories& directories) const {
    Stock stock;
    std::string error;
    if (!module_->findStock(name, directories, stock, error)) throw Failure(error);
    return stock;
}

std::string SheetsLibrary::ListStocks(const TemplateDirectories& directories) const {
    std::string listing, error;
    if (!module_->listStocks(directories, listing, error)) throw Failure(error);
    return listing;
}

PageReport SheetsLibrary::DrawLabels(const PageRun& run, std::string& pdf) const {
    PageReport report;
    std::string error;
    if (!module_->drawLabels(InUtf8(run), pdf, report, error)) throw Failure(error);
    return report;
}

std::string SheetsLibrary::DrawOutline(const OutlineRun& run) const {
    std::string pdf, error;
    if (!module_->drawOutline(run, pdf, error)) throw Failure(error);
    return pdf;
}

TemplateDirectories DefaultTemplateDirectories() {
    TemplateDirectories directories;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (config != nullptr && config[0] == '/')
        directories.user.push_back(std::string(config) + "/libglabels/templates");
    else if (home != nullptr && home[0] == '/')
        directories.user.push_back(std::string(home) + "/.config/libglabels/templates");
    directories.system.push_back(kSystemTemplateDirectory);
    return directories;
}

PageReport SaveLabelsPdf(const SheetsLibrary& library, const PageRun& run, const std::string& path) {
    std::string pdf;
    const PageReport report = library.DrawLabels(run, pdf);
    ReplaceFileWhole(path, pdf);
    return report;
}

PageReport WriteLabelsPdf(const SheetsLibrary& library, const PageRun& run, int fd) {
    std::string pdf;
    const PageReport report = library.DrawLabels(run, pdf);
    std::string_view rest = pdf;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) ThrowFileError(written < 0 ? errno : EIO);
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    return report;
}

}  // namespace qsl::sheets
