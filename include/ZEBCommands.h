// SPDX-License-Identifier: MIT
/*
 * The typed device commands: IZEBCommandT binds a command code to a request
 * parameter (input) and a response parameter (output), each a 32-bit
 * integer or a record held by value. The library only carries them;
 * executing a command against a device happens outside it.
 *
 * A new command's parameters are all zero bytes (a record parameter is then
 * its cleared record). Copying a command copies its parameters deeply: the
 * copy owns its own texts and arrays. Clear releases the record parameter
 * named below (the other parameter, the state, SN, error and time-out stay);
 * the last Release calls Clear and then the destructor, which releases it
 * again and finds nothing left.
 *
 *   class                         code  input              output               IsSetting  Clear releases
 *   IZEBCommandGetChanURI          0    unsigned int       ZEBCFG_CHANURI       false      output
 *   IZEBCommandGetSYSInfo          1    int                ZEBINFO_SYS          true       output
 *   IZEBCommandGetSYSCfg           2    int                ZEBCFG_SYS           true       output
 *   IZEBCommandSetSYSCfg           3    ZEBCFG_SYS         int                  true       input
 *   IZEBCommandGetOSDInfo          4    unsigned int       ZEBINFO_OSD          false      output
 *   IZEBCommandSetOSDInfo          5    ZEBINFO_OSD        unsigned int         true       input
 *   IZEBCommandGetStreamCfg        6    unsigned int       ZEBCFG_STREAM        false      output
 *   IZEBCommandSetStreamCfg        7    ZEBCFG_STREAM      unsigned int         true       input
 *   IZEBCommandGetStreamVideoABI   8    unsigned int       ZEBABI_STREAM_VIDEO  false      output
 *   IZEBCommandGetEncodeABI        9    unsigned int       ZEBCFG_ABI_ENCODE    false      output
 *   IZEBCommandImportProfile      10    ZEBCFG_PROFILE_IE  unsigned int         false      input
 *   IZEBCommandExportProfile      11    ZEBCFG_PROFILE_IE  unsigned int         false      input
 *
 * The integer parameters (the Get commands' inputs, the others' outputs)
 * have no meaning in the library, which carries them unchanged.
 */
#ifndef ZEBCOMMANDS_H
#define ZEBCOMMANDS_H

#include "ZEBCommand.h"
#include "ZEBOsd.h"
#include "ZEBStream.h"
#include "ZEBStreamAbility.h"
#include "ZEBSysCfg.h"
#include "ZEBSysInfo.h"
#include "ZEBUri.h"

#ifdef __cplusplus

#include <cstring>

/* Copies of command parameters: integers by value, records by their _Copy
 * (a deep copy where the record owns heap members). */
namespace zebcmd {
inline void CopyParam(int& dst, const int& src) { dst = src; }
inline void CopyParam(unsigned int& dst, const unsigned int& src) { dst = src; }
inline void CopyParam(ZEBCFG_CHANURI& dst, const ZEBCFG_CHANURI& src) { ZEBCFG_CHANURI_Copy(&dst, &src); }
inline void CopyParam(ZEBINFO_SYS& dst, const ZEBINFO_SYS& src) { ZEBINFO_SYS_Copy(&dst, &src); }
inline void CopyParam(ZEBCFG_SYS& dst, const ZEBCFG_SYS& src) { ZEBCFG_SYS_Copy(&dst, &src); }
inline void CopyParam(ZEBINFO_OSD& dst, const ZEBINFO_OSD& src) { ZEBINFO_OSD_Copy(&dst, &src); }
inline void CopyParam(ZEBCFG_STREAM& dst, const ZEBCFG_STREAM& src) { ZEBCFG_STREAM_Copy(&dst, &src); }
inline void CopyParam(ZEBABI_STREAM_VIDEO& dst, const ZEBABI_STREAM_VIDEO& src) { ZEBABI_STREAM_VIDEO_Copy(&dst, &src); }
inline void CopyParam(ZEBCFG_ABI_ENCODE& dst, const ZEBCFG_ABI_ENCODE& src) { ZEBCFG_ABI_ENCODE_Copy(&dst, &src); }
inline void CopyParam(ZEBCFG_PROFILE_IE& dst, const ZEBCFG_PROFILE_IE& src) { ZEBCFG_PROFILE_IE_Copy(&dst, &src); }
}  // namespace zebcmd

template <class In, class Out, unsigned int Code>
class ZEB_API IZEBCommandT : public IZEBCommand {
 public:
    explicit IZEBCommandT(unsigned int timeout);
    IZEBCommandT(const IZEBCommandT& other);
    IZEBCommandT& operator=(const IZEBCommandT& other);

    In& GetParamI();
    Out& GetParamO();

 protected:
    /* Releases nothing of the parameters (the concrete classes do). */
    ~IZEBCommandT() override;

    In m_in;   /* the request */
    Out m_out; /* the response */
};

/* The members are defined out of the class (not inline), so the twelve
 * instances built into the library are the ones every caller uses. */
template <class In, class Out, unsigned int Code>
IZEBCommandT<In, Out, Code>::IZEBCommandT(unsigned int timeout) : IZEBCommand(Code, timeout) {
    std::memset(static_cast<void*>(&m_in), 0, sizeof m_in);
    std::memset(static_cast<void*>(&m_out), 0, sizeof m_out);
}

template <class In, class Out, unsigned int Code>
IZEBCommandT<In, Out, Code>::IZEBCommandT(const IZEBCommandT& other) : IZEBCommand(other) {
    std::memset(static_cast<void*>(&m_in), 0, sizeof m_in);
    std::memset(static_cast<void*>(&m_out), 0, sizeof m_out);
    zebcmd::CopyParam(m_in, other.m_in);
    zebcmd::CopyParam(m_out, other.m_out);
}

template <class In, class Out, unsigned int Code>
IZEBCommandT<In, Out, Code>& IZEBCommandT<In, Out, Code>::operator=(const IZEBCommandT& other) {
    if (this == &other) return *this;
    IZEBCommand::operator=(other);
    zebcmd::CopyParam(m_in, other.m_in);
    zebcmd::CopyParam(m_out, other.m_out);
    return *this;
}

template <class In, class Out, unsigned int Code>
In& IZEBCommandT<In, Out, Code>::GetParamI() {
    return m_in;
}

template <class In, class Out, unsigned int Code>
Out& IZEBCommandT<In, Out, Code>::GetParamO() {
    return m_out;
}

template <class In, class Out, unsigned int Code>
IZEBCommandT<In, Out, Code>::~IZEBCommandT() {}

extern template class ZEB_API IZEBCommandT<unsigned int, ZEBCFG_CHANURI, 0>;
extern template class ZEB_API IZEBCommandT<int, ZEBINFO_SYS, 1>;
extern template class ZEB_API IZEBCommandT<int, ZEBCFG_SYS, 2>;
extern template class ZEB_API IZEBCommandT<ZEBCFG_SYS, int, 3>;
extern template class ZEB_API IZEBCommandT<unsigned int, ZEBINFO_OSD, 4>;
extern template class ZEB_API IZEBCommandT<ZEBINFO_OSD, unsigned int, 5>;
extern template class ZEB_API IZEBCommandT<unsigned int, ZEBCFG_STREAM, 6>;
extern template class ZEB_API IZEBCommandT<ZEBCFG_STREAM, unsigned int, 7>;
extern template class ZEB_API IZEBCommandT<unsigned int, ZEBABI_STREAM_VIDEO, 8>;
extern template class ZEB_API IZEBCommandT<unsigned int, ZEBCFG_ABI_ENCODE, 9>;
extern template class ZEB_API IZEBCommandT<ZEBCFG_PROFILE_IE, unsigned int, 10>;
extern template class ZEB_API IZEBCommandT<ZEBCFG_PROFILE_IE, unsigned int, 11>;

/* The members every concrete command declares: constructor, copies as the
 * template's, Clear and IsSetting as the table above says, and a protected
 * destructor that does what Clear does. */
#define ZEB_TYPED_COMMAND(CLS)                        \
 public:                                              \
    explicit CLS(unsigned int timeout);               \
    CLS(const CLS& other);                            \
    CLS& operator=(const CLS& other);                 \
    void Clear() override;                            \
    bool IsSetting() const override;                  \
                                                      \
 protected:                                           \
    ~CLS() override;

class ZEB_API IZEBCommandGetChanURI : public IZEBCommandT<unsigned int, ZEBCFG_CHANURI, 0> {
    ZEB_TYPED_COMMAND(IZEBCommandGetChanURI)
};
class ZEB_API IZEBCommandGetSYSInfo : public IZEBCommandT<int, ZEBINFO_SYS, 1> {
    ZEB_TYPED_COMMAND(IZEBCommandGetSYSInfo)
};
class ZEB_API IZEBCommandGetSYSCfg : public IZEBCommandT<int, ZEBCFG_SYS, 2> {
    ZEB_TYPED_COMMAND(IZEBCommandGetSYSCfg)
};
class ZEB_API IZEBCommandSetSYSCfg : public IZEBCommandT<ZEBCFG_SYS, int, 3> {
    ZEB_TYPED_COMMAND(IZEBCommandSetSYSCfg)
};
class ZEB_API IZEBCommandGetOSDInfo : public IZEBCommandT<unsigned int, ZEBINFO_OSD, 4> {
    ZEB_TYPED_COMMAND(IZEBCommandGetOSDInfo)
};
class ZEB_API IZEBCommandSetOSDInfo : public IZEBCommandT<ZEBINFO_OSD, unsigned int, 5> {
    ZEB_TYPED_COMMAND(IZEBCommandSetOSDInfo)
};
class ZEB_API IZEBCommandGetStreamCfg : public IZEBCommandT<unsigned int, ZEBCFG_STREAM, 6> {
    ZEB_TYPED_COMMAND(IZEBCommandGetStreamCfg)
};
class ZEB_API IZEBCommandSetStreamCfg : public IZEBCommandT<ZEBCFG_STREAM, unsigned int, 7> {
    ZEB_TYPED_COMMAND(IZEBCommandSetStreamCfg)
};
class ZEB_API IZEBCommandGetStreamVideoABI : public IZEBCommandT<unsigned int, ZEBABI_STREAM_VIDEO, 8> {
    ZEB_TYPED_COMMAND(IZEBCommandGetStreamVideoABI)
};
class ZEB_API IZEBCommandGetEncodeABI : public IZEBCommandT<unsigned int, ZEBCFG_ABI_ENCODE, 9> {
    ZEB_TYPED_COMMAND(IZEBCommandGetEncodeABI)
};
class ZEB_API IZEBCommandImportProfile : public IZEBCommandT<ZEBCFG_PROFILE_IE, unsigned int, 10> {
    ZEB_TYPED_COMMAND(IZEBCommandImportProfile)
};
class ZEB_API IZEBCommandExportProfile : public IZEBCommandT<ZEBCFG_PROFILE_IE, unsigned int, 11> {
    ZEB_TYPED_COMMAND(IZEBCommandExportProfile)
};

#endif /* __cplusplus */

#endif /* ZEBCOMMANDS_H */
