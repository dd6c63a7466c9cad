// SPDX-License-Identifier: MIT
// Stream and device URIs.
#include "records/uri.h"

#include <cerrno>
#include <cstring>

namespace {

const int kStreams = 4;

// Drops member `key` of `json`.
void Drop(Json::Value& json, const char* key) {
    Json::Value none;
    IZEBCFGObject::SetValue(json, key, none);
}

// The full lossless form of a URI that its owner's written form left out
// or nulled, into `slot`, when reading without it would not give it back.
void KeepUnusable(Json::Value& slot, ZEBCFG_URI& uri, const ZEBCFG_URI* def) {
    if (zeb::AtReset(uri, def)) return;
    Json::Value full(Json::objectValue);
    IZEBConfigURI::Exchange(full, &uri, 0, def);
    zeb::LosslessFields(full, uri, def);
    slot.swap(full);
}

}  // namespace

// IZEBConfigURI has no default constructor: its constructor, destructor and
// assignment are written out here.
ZEB_DEFINE_EXCHANGER_SLOTS(IZEBConfigURI, ZEBCFG_URI)
IZEBConfigURI::IZEBConfigURI(const IZEBConfigURI& other) : IZEBCFGObjectT<ZEBCFG_URI>() {
    Copy(m_config, other.m_config);
}
IZEBConfigURI::~IZEBConfigURI() { IZEBConfigURI::Release(); }
IZEBConfigURI& IZEBConfigURI::operator=(const IZEBConfigURI& other) {
    Copy(m_config, other.m_config);
    return *this;
}

ZEB_DEFINE_EXCHANGER(IZEBConfigURIDevice, ZEBCFG_DEVURI)
ZEB_DEFINE_EXCHANGER(IZEBConfigURIChannel, ZEBCFG_CHANURI)

void IZEBConfigURI::Exchange(Json::Value& json, ZEBCFG_URI* rec, int mode, const ZEBCFG_URI* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

void IZEBConfigURIDevice::Exchange(Json::Value& json, ZEBCFG_DEVURI* rec, int mode, const ZEBCFG_DEVURI* def) {
    if (rec == nullptr || !zeb::KnownMode(mode)) return;
    zeb::ExchangeFields(json, rec, mode, def);
    // An unusable device URI leaves no member behind, in every mode.
    if (ZEBCFG_URI_IsEmpty(&rec->uri)) Drop(json, "uri");
}

void IZEBConfigURIChannel::Exchange(Json::Value& json, ZEBCFG_CHANURI* rec, int mode, const ZEBCFG_CHANURI* def) {
    if (rec == nullptr || !zeb::KnownMode(mode)) return;
    zeb::ExchangeFields(json, rec, mode, def);
    // In every mode an unusable stream URI leaves a null element, and when
    // no stream is usable the whole "uri" member goes. The list has made
    // "uri" an array of at least four elements by now.
    Json::Value& streams = IZEBCFGObject::GetArray(json, "uri");
    bool usable = false;
    for (int i = 0; i < kStreams; ++i) {
        if (ZEBCFG_URI_IsEmpty(&rec->uri[i]))
            IZEBCFGObject::GetArray(streams, i) = Json::Value();
        else
            usable = true;
    }
    if (!usable) Drop(json, "uri");
}

void zeb::Record<ZEBCFG_DEVURI>::Lossless(Json::Value& json, ZEBCFG_DEVURI* rec, const ZEBCFG_DEVURI* def) {
    LosslessFields(json, *rec, def);
    if (ZEBCFG_URI_IsEmpty(&rec->uri)) KeepUnusable(prim::AsObject(json)["uri"], rec->uri, def ? &def->uri : nullptr);
    // A "uri" that reading needs nothing of stays out, as in the written form.
    if (json.isObject() && json["uri"].isNull()) json.removeMember("uri");
}

void zeb::Record<ZEBCFG_CHANURI>::Lossless(Json::Value& json, ZEBCFG_CHANURI* rec, const ZEBCFG_CHANURI* def) {
    LosslessFields(json, *rec, def);
    Json::Value kept(Json::arrayValue);
    bool any = false;
    for (int i = 0; i < kStreams; ++i) {
        Json::Value& slot = kept[static_cast<Json::ArrayIndex>(i)];
        ZEBCFG_URI& stream = rec->uri[i];
        const ZEBCFG_URI* streamDef = def ? &def->uri[i] : nullptr;
        if (!ZEBCFG_URI_IsEmpty(&stream)) {
            // Usable: as written, with its lossless texts.
            slot = json["uri"][static_cast<Json::ArrayIndex>(i)];
            any = true;
        } else {
            KeepUnusable(slot, stream, streamDef);
            any = any || !slot.isNull();
        }
    }
    if (any)
        json["uri"].swap(kept);
    else
        json.removeMember("uri");
}

bool ZEBCFG_URI_Alloc(ZEBCFG_URI** out) { return zeb::Alloc(out); }
bool ZEBCFG_URI_Free(ZEBCFG_URI** rec) { return zeb::Free(rec, ZEBCFG_URI_Clear); }
bool ZEBCFG_URI_Clear(ZEBCFG_URI* rec) { return zeb::Clear(rec); }
bool ZEBCFG_URI_Copy(ZEBCFG_URI* dst, const ZEBCFG_URI* src) { return zeb::CopyNoShortcut(dst, src); }
bool ZEBCFG_URI_Equals(const ZEBCFG_URI* a, const ZEBCFG_URI* b) { return zeb::Equals(a, b); }

// Usable: a protocol, and a `uri` text with a scheme, a host other than
// "0.0.0.0" and a non-zero port. ID and credentials play no part.
bool ZEBCFG_URI_IsEmpty(const ZEBCFG_URI* rec) {
    if (rec == nullptr || CJXString::IsEmpty(rec->uri) || CJXString::IsEmpty(rec->protocol)) return true;
    // The parser keeps nothing when its copies fail; then the URI counts as
    // unusable, and that memory ran out is noted for the caller's exchange.
    const int saved = errno;
    errno = 0;
    CJXUrl url;
    url = rec->uri;
    if (url.GetScheme() == nullptr && errno == ENOMEM) zeb::prim::Noted(0);
    errno = saved;
    const char* host = url.GetHost();
    return CJXString::IsEmpty(url.GetScheme()) || CJXString::IsEmpty(host) || std::strcmp(host, "0.0.0.0") == 0 ||
           url.GetPort() == 0;
}

bool ZEBCFG_DEVURI_Alloc(ZEBCFG_DEVURI** out) { return zeb::Alloc(out); }
bool ZEBCFG_DEVURI_Free(ZEBCFG_DEVURI** rec) { return zeb::Free(rec, ZEBCFG_DEVURI_Clear); }
bool ZEBCFG_DEVURI_Clear(ZEBCFG_DEVURI* rec) { return zeb::Clear(rec); }
bool ZEBCFG_DEVURI_Copy(ZEBCFG_DEVURI* dst, const ZEBCFG_DEVURI* src) { return zeb::CopyNoShortcut(dst, src); }
bool ZEBCFG_DEVURI_Equals(const ZEBCFG_DEVURI* a, const ZEBCFG_DEVURI* b) { return zeb::Equals(a, b); }

bool ZEBCFG_CHANURI_Alloc(ZEBCFG_CHANURI** out) { return zeb::Alloc(out); }
bool ZEBCFG_CHANURI_Free(ZEBCFG_CHANURI** rec) { return zeb::Free(rec, ZEBCFG_CHANURI_Clear); }
bool ZEBCFG_CHANURI_Clear(ZEBCFG_CHANURI* rec) { return zeb::Clear(rec); }
bool ZEBCFG_CHANURI_Copy(ZEBCFG_CHANURI* dst, const ZEBCFG_CHANURI* src) { return zeb::Copy(dst, src); }
bool ZEBCFG_CHANURI_Equals(const ZEBCFG_CHANURI* a, const ZEBCFG_CHANURI* b) { return zeb::Equals(a, b); }

bool ZEBCFG_CHANURI_SetStreamUri(ZEBCFG_CHANURI* rec, unsigned short index, const ZEBCFG_URI* uri) {
    if (rec == nullptr || index >= kStreams) return false;
    ZEBCFG_URI& stream = rec->uri[index];
    if (uri == nullptr) {
        ZEBCFG_URI_Clear(&stream);
        return true;
    }
    // Every text is tried; a text that could not be copied keeps its old
    // value and the call reports the failure.
    bool ok = CJXString::Clone(&stream.protocol, uri->protocol, 0) != 0;
    ok = CJXString::Clone(&stream.uri, uri->uri, 0) && ok;
    ok = CJXString::Clone(&stream.username, uri->username, 0) && ok;
    ok = CJXString::Clone(&stream.password, uri->password, 0) && ok;
    // The stream's ID is the channel's, with the stream number in the two lowest bits.
    stream.ID = (rec->uID & 0xFFFFFFFCu) | ((index + 1u) & 3u);
    return ok;
}
