// SPDX-License-Identifier: MIT
// The command catalogue: one line for every typed command; what an entry
// knows beyond its name and record type comes from the command's class.
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>

#include "ZEBCatalog.h"
#include "ZEBCommandCatalog.h"
#include "ZEBCommands.h"

namespace {

// Builds a constant table through which typed commands are created and their parameters reached by
// name, using plain function pointers. For each ZEB_COMMAND line, Entry deduces request type,
// answer type and code from the command's template base, and CommandOps supplies the four
// functions that the entry's methods later call. One parameter of a command is a record and the
// other a number; which is which follows from whether the request type is a class. The casts are
// unchecked, so a command may only be passed to the entry of its own class.
template <class CLS, class In, class Out, unsigned int CODE>
struct CommandOps {
    static constexpr bool kRecordIsRequest = std::is_class<In>::value;
    using Number = typename std::conditional<kRecordIsRequest, Out, In>::type;

    // Gives null instead of throwing when memory runs out.
    static IZEBCommand* Create(unsigned int timeout) { return new (std::nothrow) CLS(timeout); }
    static CLS* Typed(IZEBCommand* c) { return static_cast<CLS*>(c); }
    static void* Record(IZEBCommand* c) {
        if constexpr (kRecordIsRequest)
            return &Typed(c)->GetParamI();
        else
            return &Typed(c)->GetParamO();
    }
    static Number& NumberOf(IZEBCommand* c) {
        // The untaken branch must be discarded at compile time, because it would return a record
        // where a Number& is due.
        if constexpr (kRecordIsRequest)
            return Typed(c)->GetParamO();
        else
            return Typed(c)->GetParamI();
    }
    static long long Get(IZEBCommand* c) { return static_cast<long long>(NumberOf(c)); }
    // Narrows to the parameter's own type: -1 stored in a 32-bit unsigned number reads back
    // through Get as 4294967295.
    static void Set(IZEBCommand* c, long long v) { NumberOf(c) = static_cast<Number>(v); }
};

// The operations of CLS, from the IZEBCommandT it derives from.
template <class CLS, class In, class Out, unsigned int CODE>
constexpr IZEBCommandEntry Entry(const char* name, const char* type, const IZEBCommandT<In, Out, CODE>*) {
    using O = CommandOps<CLS, In, Out, CODE>;
    return IZEBCommandEntry(name, CODE, type, O::kRecordIsRequest, {&O::Create, &O::Record, &O::Get, &O::Set});
}

// The null pointer is never dereferenced; its type alone lets the compiler find the IZEBCommandT
// base and deduce the arguments from it.
#define ZEB_COMMAND(NAME, REC) \
    Entry<IZEBCommand##NAME>(#NAME, #REC, static_cast<const IZEBCommand##NAME*>(nullptr)),

const IZEBCommandEntry kCommands[] = {
    ZEB_COMMAND(GetChanURI, ZEBCFG_CHANURI)
    ZEB_COMMAND(GetSYSInfo, ZEBINFO_SYS)
    ZEB_COMMAND(GetSYSCfg, ZEBCFG_SYS)
    ZEB_COMMAND(SetSYSCfg, ZEBCFG_SYS)
    ZEB_COMMAND(GetOSDInfo, ZEBINFO_OSD)
    ZEB_COMMAND(SetOSDInfo, ZEBINFO_OSD)
    ZEB_COMMAND(GetStreamCfg, ZEBCFG_STREAM)
    ZEB_COMMAND(SetStreamCfg, ZEBCFG_STREAM)
    ZEB_COMMAND(GetStreamVideoABI, ZEBABI_STREAM_VIDEO)
    ZEB_COMMAND(GetEncodeABI, ZEBCFG_ABI_ENCODE)
    ZEB_COMMAND(ImportProfile, ZEBCFG_PROFILE_IE)
    ZEB_COMMAND(ExportProfile, ZEBCFG_PROFILE_IE)
};

}  // namespace

const char* IZEBCommandEntry::Name() const { return m_name; }
unsigned int IZEBCommandEntry::Code() const { return m_code; }
const char* IZEBCommandEntry::RecordType() const { return m_recordType; }
// Searches by the spelling given as REC in the table, on every call.
const IZEBCatalogEntry* IZEBCommandEntry::Record() const { return IZEBCatalog::Find(m_recordType); }
bool IZEBCommandEntry::RecordIsRequest() const { return m_recordIsRequest; }
IZEBCommand* IZEBCommandEntry::Create(unsigned int timeout) const { return m_ops.create(timeout); }
void* IZEBCommandEntry::RecordParam(IZEBCommand* command) const { return m_ops.record(command); }
long long IZEBCommandEntry::NumberParam(IZEBCommand* command) const { return m_ops.number(command); }
void IZEBCommandEntry::SetNumberParam(IZEBCommand* command, long long value) const {
    m_ops.setNumber(command, value);
}

IZEBCommandCatalog::Range IZEBCommandCatalog::All() { return {std::begin(kCommands), std::end(kCommands)}; }

const IZEBCommandEntry* IZEBCommandCatalog::Find(const char* name) {
    // A null name finds nothing; otherwise the match is exact, so "getsyscfg" does not find
    // GetSYSCfg.
    if (name == nullptr) return nullptr;
    for (const IZEBCommandEntry& e : All())
        if (std::strcmp(e.Name(), name) == 0) return &e;
    return nullptr;
}
