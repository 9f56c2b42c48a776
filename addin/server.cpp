// The library's COM server: one class factory that makes the add-in object,
// which records the library's own folder as the add-in folder.

#include "addin/addin_module.h"
#include "com/server.h"

namespace {

com::Server& server() {
    static com::Server s(addin::server_info(), [] {
        return com::Ptr<com::IUnknown>::adopt(
            static_cast<com::IAddin*>(new addin::TAddInModule(com::this_library_file().parent_path())));
    });
    return s;
}

}  // namespace

COM_SERVER_EXPORTS(server())
