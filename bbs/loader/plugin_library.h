// Loading a plug-in library: by path, with its ten entry points checked by
// the names of the ordinal table, its resource script read into dialog
// templates, and LIBMAIN / WEP at the ends of its life.
//
//   auto lib = PluginLibrary::load(path);   // the library, or why not
//   if (lib) (*lib)->entry().PLUGTYPE(handle, 0);
//
// The library binds its imported host services to the symbols the running
// program exports; load() checks that every service of the ordinal table is
// exported first, so a program built without them fails with their names
// rather than with a loader message about one of them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "bbs/dialogs/resource_script.h"
#include "bbs/status.h"
#include "plugin/entry_points.h"

namespace bbs::loader {

struct EntryPoints {
    decltype(&::WEP) WEP = nullptr;
    decltype(&::LIBMAIN) LIBMAIN = nullptr;
    decltype(&::PLUGTYPE) PLUGTYPE = nullptr;
    decltype(&::PLUGPROCESS) PLUGPROCESS = nullptr;
    decltype(&::PLUGDESTROY) PLUGDESTROY = nullptr;
    decltype(&::PLUGUNIQUE) PLUGUNIQUE = nullptr;
    decltype(&::PLUGDIALOG) PLUGDIALOG = nullptr;
    decltype(&::PLUGBUTTON) PLUGBUTTON = nullptr;
    decltype(&::PLUGDATA) PLUGDATA = nullptr;
    decltype(&::PLUGMOUSE) PLUGMOUSE = nullptr;
};

// The templates every screen of the plug-in creates; load() refuses a
// library whose script lacks one of them.
constexpr int kRequiredDialogs[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 18, 19, 20, 21};

// The module instance number the host gives the library (any nonzero 16-bit value).
constexpr std::uint16_t kModuleInstance = 0x2A07;

class PluginLibrary {
public:
    // Opens the library, checks entry points, resource script and templates,
    // and calls LIBMAIN. On failure the message names what is missing:
    // NotFound when there is no file, Invalid when it is no plug-in of ours,
    // Internal when this program lacks the host services.
    static Result<std::unique_ptr<PluginLibrary>> load(const std::string& path);

    // Calls WEP and unloads.
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const EntryPoints& entry() const { return entry_; }
    const dialogs::ResourceScript& script() const { return script_; }
    std::uint16_t moduleInstance() const { return kModuleInstance; }
    const std::string& path() const { return path_; }

private:
    PluginLibrary() = default;
    void* handle_ = nullptr;
    EntryPoints entry_;
    dialogs::ResourceScript script_;
    std::string path_;
};

// The plug-in to load: `given` when not empty, else $VELLORAN_PLUGIN, else
// the one installed with the program (bin/../lib/<arch>/libvelloran.so.0),
// else libvelloran.so next to the program or one folder up (a build tree).
std::string findPlugin(const std::string& given);

// The host services of the ordinal table that the running program does not
// export, separated by ", "; empty when it exports them all.
std::string missingHostServices();

}  // namespace bbs::loader
