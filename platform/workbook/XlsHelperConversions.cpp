/*
 * Finds the folders the C library's iconv conversion modules may load from, so that a later
 * restriction can leave them readable. The absolute entries of GCONV_PATH come first; then a
 * UTF-16LE to UTF-8 conversion is opened so that its module is loaded, every loaded object is
 * listed, and the folder of each one that exports gconv_init is added, with no folder named twice.
 */
#include "platform/workbook/XlsHelperConversions.h"

#include <dlfcn.h>
#include <iconv.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace platform::xls_helper {

namespace {

int collectLoaded(dl_phdr_info *info, size_t, void *names)
{
    // Names that are empty or not absolute are skipped, since no folder could be derived from
    // them; returning 0 lets the listing go on.
    if (info->dlpi_name && info->dlpi_name[0] == '/')
        static_cast<std::vector<std::string> *>(names)->emplace_back(info->dlpi_name);
    return 0;
}

// A conversion module is a loaded object that offers the C library's conversion entry point.
bool isConversionModule(const std::string &path)
{
    // RTLD_NOLOAD only returns a handle to an object already loaded, so nothing new is loaded
    // here.
    void *handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    const bool module = dlsym(handle, "gconv_init") != nullptr;
    dlclose(handle);
    return module;
}

void addFolder(std::vector<std::string> &folders, std::string folder)
{
    if (folder.size() < 2 || folder.front() != '/') // never the root: that is every file
        return;
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back(std::move(folder));
}

} // namespace

std::vector<std::string> conversionModuleFolders()
{
    std::vector<std::string> folders;
    if (const char *searched = secure_getenv("GCONV_PATH")) {
        std::string_view rest(searched);
        while (!rest.empty()) {
            // With no colon left, find gives npos and min clamps it, so the last entry runs to the
            // end: "/a::/b" yields "/a", "" and "/b".
            const auto end = std::min(rest.find(':'), rest.size());
            addFolder(folders, std::string(rest.substr(0, end)));
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
    }

    // Being static, the conversion is opened once and never closed, so its module stays loaded.
    static const iconv_t utf16 = iconv_open("UTF-8", "UTF-16LE");
    if (utf16 == iconv_t(-1))
        return folders;
    std::vector<std::string> loaded;
    dl_iterate_phdr(collectLoaded, &loaded);
    for (const std::string &path : loaded) {
        if (isConversionModule(path))
            addFolder(folders, path.substr(0, path.rfind('/')));
    }
    return folders;
}

} // namespace platform::xls_helper
