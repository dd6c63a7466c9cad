// The store: tables kept in one SQLite file.
#include "ZEBStore.h"

struct IZEBStore::Impl {
    std::string path;
};

namespace {
bool Fail(ZEBStoreError* error, ZEBStoreCode code, const std::string& message) {
    if (error != nullptr) {
        error->code = code;
        error->message = message;
    }
    return false;
}
}  // namespace

IZEBStore::IZEBStore(Impl* impl) : m_impl(impl) {}
IZEBStore::~IZEBStore() { delete m_impl; }

std::unique_ptr<IZEBStore> IZEBStore::Open(const std::string& path, const Options&, ZEBStoreError* error) {
    Fail(error, ZEBSTORE_IO, path + ": not built yet");
    return nullptr;
}
std::unique_ptr<IZEBStore> IZEBStore::Recover(const std::string& path, const Options&, const Json::Value*,
                                              std::string*, Json::Value*, ZEBStoreError* error) {
    Fail(error, ZEBSTORE_IO, path + ": not built yet");
    return nullptr;
}
bool IZEBStore::ReadProfile(const std::string& file, Json::Value&, ZEBStoreError* error) {
    return Fail(error, ZEBSTORE_IO, file + ": not built yet");
}
const std::string& IZEBStore::Path() const { return m_impl->path; }
IZEBCatalogTable* IZEBStore::Attach(const IZEBCatalogEntry&, unsigned int, unsigned int, IZEBCatalogTableListener*,
                                    ZEBStoreError* error, const Json::Value*, int) {
    Fail(error, ZEBSTORE_IO, "not built yet");
    return nullptr;
}
IZEBCatalogTable* IZEBStore::Find(const IZEBCatalogEntry&, unsigned int) { return nullptr; }
bool IZEBStore::Tables(std::vector<ZEBStoreTableInfo>&, ZEBStoreError* error) {
    return Fail(error, ZEBSTORE_IO, "not built yet");
}
bool IZEBStore::CommitTables(const std::vector<IZEBCatalogTable*>&, std::vector<int>*, ZEBStoreError* error) {
    return Fail(error, ZEBSTORE_IO, "not built yet");
}
bool IZEBStore::Reset(const IZEBCatalogEntry*, int, ZEBStoreError* error) { return Fail(error, ZEBSTORE_IO, "not built yet"); }
bool IZEBStore::Rows(const IZEBCatalogEntry&, unsigned int, Json::Value&, ZEBStoreError* error) {
    return Fail(error, ZEBSTORE_IO, "not built yet");
}
bool IZEBStore::Export(Json::Value&, bool, ZEBStoreError* error) { return Fail(error, ZEBSTORE_IO, "not built yet"); }
bool IZEBStore::Import(const Json::Value&, Json::Value*, ZEBStoreError* error) {
    return Fail(error, ZEBSTORE_IO, "not built yet");
}
bool IZEBStore::CheckProfile(const Json::Value&, Json::Value*, ZEBStoreError* error) {
    return Fail(error, ZEBSTORE_IO, "not built yet");
}
bool IZEBStore::Verify(std::vector<std::string>*, ZEBStoreError* error) { return Fail(error, ZEBSTORE_IO, "not built yet"); }
