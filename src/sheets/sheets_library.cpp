// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/sheets_library.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "build_info.h"
#include "files/async_signals.h"
#include "files/failure.h"
#include "files/user_config.h"

namespace qsl::sheets {

namespace {

// The directories of the program's own run path (DT_RUNPATH), as the
// dynamic linker has it in memory. dlopen would search them for a name
// without a '/' when the program calls it, but not when a wrapper of dlopen
// (AddressSanitizer's) calls it on the program's behalf: so they are
// searched here.
std::vector<std::string> ProgramRunPath() {
    std::vector<std::string> directories;
    const auto visit = [](dl_phdr_info* info, std::size_t, void* found) -> int {
        const ElfW(Dyn)* dynamic = nullptr;
        for (int at = 0; at < info->dlpi_phnum; ++at)
            if (info->dlpi_phdr[at].p_type == PT_DYNAMIC)
                dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[at].p_vaddr);
        if (dynamic == nullptr) return 1;
        ElfW(Addr) strings = 0;
        ElfW(Xword) runPath = 0;
        bool hasRunPath = false;
        for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
            if (entry->d_tag == DT_STRTAB) strings = entry->d_un.d_ptr;
            if (entry->d_tag == DT_RUNPATH) runPath = entry->d_un.d_val, hasRunPath = true;
        }
        if (!hasRunPath || strings == 0) return 1;
        // The linker has relocated the entry in place, unless the section
        // is read-only: then it is still an offset into the image.
        if (strings < info->dlpi_addr) strings += info->dlpi_addr;
        std::string_view path(reinterpret_cast<const char*>(strings + runPath));
        auto& into = *static_cast<std::vector<std::string>*>(found);
        while (!path.empty()) {
            const std::size_t colon = path.find(':');
            const std::string_view directory = path.substr(0, colon);
            if (!directory.empty() && directory.find('$') == std::string_view::npos) into.emplace_back(directory);
            path.remove_prefix(colon == std::string_view::npos ? path.size() : colon + 1);
        }
        return 1;  // the program comes first; nothing after it
    };
    ::dl_iterate_phdr(visit, &directories);
    return directories;
}

// The library runs with the asynchronous signals blocked: a thread that it
// starts (pango starts one at its first layout) leaves them to the
// program's own.

// Loads `file`: a path as it is, a name alone from the program's run path
// or else where dlopen looks.
void* OpenLibrary(const char* file) {
    if (std::strchr(file, '/') == nullptr)
        for (const std::string& directory : ProgramRunPath()) {
            const std::string path = directory + "/" + file;
            if (::access(path.c_str(), F_OK) == 0) return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
    return ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

SheetsLibrary::SheetsLibrary(const char* file) {
    // Never closed: pango and fontconfig keep caches of their own for as
    // long as the program runs, and a second load finds the library there.
    const AsyncSignalsBlocked blocked;
    void* handle = OpenLibrary(file);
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
    const AsyncSignalsBlocked blocked;
    if (!module_->findStock(name, directories, stock, error)) throw Failure(error);
    return stock;
}

std::string SheetsLibrary::ListStocks(const TemplateDirectories& directories) const {
    std::string listing, error;
    const AsyncSignalsBlocked blocked;
    if (!module_->listStocks(directories, listing, error)) throw Failure(error);
    return listing;
}

PageReport SheetsLibrary::DrawLabels(const PagePlacement& placement, const LabelSource& labels,
                                     const PdfSink& pdf) const {
    PageReport report;
    std::string error;
    const AsyncSignalsBlocked blocked;
    if (!module_->drawLabels(placement, labels, pdf, report, error)) throw Failure(error);
    return report;
}

PageReport SheetsLibrary::DrawLabels(const PageRun& run, std::string& pdf) const {
    pdf.clear();
    return DrawLabels(run, SourceOf(run.labels), [&pdf](std::string_view bytes) {
        pdf.append(bytes);
        return true;
    });
}

std::string SheetsLibrary::DrawOutline(const OutlineRun& run) const {
    std::string pdf, error;
    const AsyncSignalsBlocked blocked;
    if (!module_->drawOutline(run, pdf, error)) throw Failure(error);
    return pdf;
}

void SheetsLibrary::RequireFont(const std::string& family) const {
    std::string error;
    const AsyncSignalsBlocked blocked;
    if (!module_->requireFont(family, error)) throw Failure(error);
}

Stock FindStationStock(const SheetsLibrary& library, const StationSettings& settings,
                       const TemplateDirectories& directories) {
    try {
        return library.FindStock(settings.stock, directories);
    } catch (const Failure& failure) {
        throw Failure(StockProblem(settings, failure.what()));
    }
}

TemplateDirectories DefaultTemplateDirectories() {
    TemplateDirectories directories;
    if (const std::optional<std::string> config = UserConfigDirectory()) {
        directories.user.push_back(*config + "/libglabels/templates");
    } else {
        const char* home = std::getenv("HOME");
        directories.userNotLookedAt =
            home == nullptr || home[0] == '\0' ? "HOME is not set" : "HOME is not a full path";
    }
    directories.system.push_back(kSystemTemplateDirectory);
    return directories;
}

}  // namespace qsl::sheets
