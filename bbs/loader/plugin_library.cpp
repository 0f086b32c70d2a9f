/*
 * Picks a plug-in's shared library, opens it and checks it before any of its entry points is
 * called. The path from the search goes to load(), which gathers all the names one check finds
 * absent into a single message. A library that passes is started and returned in an object that
 * owns the dlopen handle, so the function pointers taken from it are valid only while that object
 * lives.
 */
#include "bbs/loader/plugin_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include "host/ordinals.h"

namespace bbs::loader {

std::string missingHostServices() {
    std::string missing;
    // A null name gives a handle on the running program itself. dlsym sees only dynamically
    // exported symbols, so a service that is linked in but not exported counts as missing; with no
    // handle, all are listed.
    void* self = dlopen(nullptr, RTLD_NOW);
    for (const OrdinalEntry& s : kHostServiceOrdinals) {
        if (self && dlsym(self, s.name)) continue;
        if (!missing.empty()) missing += ", ";
        missing += s.name;
    }
    if (self) dlclose(self);
    return missing;
}

namespace {

std::string programFolder() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    // readlink writes no terminating zero, so the length it returned bounds the string.
    const std::string path(buf, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// dlerror() starts with the path, which our message names already.
std::string withoutPath(const char* why, const std::string& path) {
    if (!why) return "unknown reason";
    std::string s = why;
    // For path "/a/p.so", "/a/p.so: file too short" becomes "file too short"; text with another
    // start stays whole.
    if (s.compare(0, path.size() + 2, path + ": ") == 0) s.erase(0, path.size() + 2);
    return s;
}

}  // namespace

std::string findPlugin(const std::string& given) {
    if (!given.empty()) return given;
    if (const char* env = std::getenv("VELLORAN_PLUGIN"); env && *env) return env;
    const std::string here = programFolder();
    // An installed program takes its own plug-in before any build-tree name.
    const std::string installed = here + "/" VELLORAN_PLUGIN_FROM_BINDIR;
    for (const std::string& candidate : {installed, here + "/libvelloran.so", here + "/../libvelloran.so"})
        if (access(candidate.c_str(), R_OK) == 0) return candidate;
    // Nothing was readable: the installed path is returned anyway, so that load() fails with a
    // name the user can look for.
    return installed;
}

Result<std::unique_ptr<PluginLibrary>> PluginLibrary::load(const std::string& path) {
    std::string missing = missingHostServices();
    if (!missing.empty())
        return Status::failure(Code::Internal, "this program does not export the host services " + missing);
    // RTLD_NOW resolves the library's function imports here, so an unresolved one fails the load
    // instead of a later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const std::string why = withoutPath(dlerror(), path);
        return Status::failure(access(path.c_str(), F_OK) == 0 ? Code::Invalid : Code::NotFound,
                               "cannot load the plug-in " + path + ": " + why);
    }
    std::unique_ptr<PluginLibrary> lib(new PluginLibrary);
    // The object owns the handle from here on, so each failure return below unloads the library
    // through the destructor.
    lib->handle_ = handle;
    lib->path_ = path;

    std::string absent;
    for (const OrdinalEntry& e : kEntryPointOrdinals) {
        if (dlsym(handle, e.name)) continue;
        if (!absent.empty()) absent += ", ";
        absent += std::string(e.name) + " (ordinal " + std::to_string(e.ordinal) + ")";
    }
    if (!absent.empty()) return Status::failure(Code::Invalid, path + ": the plug-in lacks the entry points " + absent);
    // dlsym matches names only; the types come from the declarations in the plug-in header. A name
    // fetched below but not in the table checked above would be stored as null unnoticed.
    auto sym = [&](const char* name) { return dlsym(handle, name); };
    EntryPoints& ep = lib->entry_;
    ep.LIBMAIN = reinterpret_cast<decltype(ep.LIBMAIN)>(sym("LIBMAIN"));
    ep.PLUGTYPE = reinterpret_cast<decltype(ep.PLUGTYPE)>(sym("PLUGTYPE"));
    ep.PLUGPROCESS = reinterpret_cast<decltype(ep.PLUGPROCESS)>(sym("PLUGPROCESS"));
    ep.PLUGDESTROY = reinterpret_cast<decltype(ep.PLUGDESTROY)>(sym("PLUGDESTROY"));
    ep.PLUGUNIQUE = reinterpret_cast<decltype(ep.PLUGUNIQUE)>(sym("PLUGUNIQUE"));
    ep.PLUGDIALOG = reinterpret_cast<decltype(ep.PLUGDIALOG)>(sym("PLUGDIALOG"));
    ep.PLUGBUTTON = reinterpret_cast<decltype(ep.PLUGBUTTON)>(sym("PLUGBUTTON"));
    ep.PLUGDATA = reinterpret_cast<decltype(ep.PLUGDATA)>(sym("PLUGDATA"));
    ep.PLUGMOUSE = reinterpret_cast<decltype(ep.PLUGMOUSE)>(sym("PLUGMOUSE"));

    auto script = static_cast<const char*>(sym("PluginResourceScript"));
    if (!script)
        return Status::failure(Code::Invalid, path + ": the plug-in exports no PluginResourceScript (its dialog templates)");
    lib->script_ = dialogs::parseResourceScript(script);
    if (!lib->script_.ok()) {
        std::string errors = path + ": the resource script has errors:";
        for (const std::string& e : lib->script_.errors) errors += "\n  " + e;
        return Status::failure(Code::Invalid, errors);
    }
    std::string lacking;
    for (int n : kRequiredDialogs) {
        // Numbers 12 and 17 are not in the required list, so a script without them still loads.
        if (lib->script_.find(n)) continue;
        if (!lacking.empty()) lacking += ", ";
        lacking += std::to_string(n);
    }
    if (!lacking.empty())
        return Status::failure(Code::Invalid, path + ": the resource script lacks the dialog templates " + lacking);
    // Runs after the last check, so a refused library is never started.
    ep.LIBMAIN(kModuleInstance, 0, 0, "");
    // Only a started library gets its WEP.
    ep.WEP = reinterpret_cast<decltype(ep.WEP)>(sym("WEP"));
    return lib;
}

PluginLibrary::~PluginLibrary() {
    // WEP is code inside the library, so it must run before dlclose can unmap it.
    if (entry_.WEP) entry_.WEP(0);
    if (handle_) dlclose(handle_);
}

}  // namespace bbs::loader
