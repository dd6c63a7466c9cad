// SPDX-License-Identifier: MIT
// The twelve typed commands: which parameter each releases, and whether it
// sets something on the device.
#include "ZEBCommands.h"

// Generates the code of the typed commands: explicit instantiations of their base template, then
// constructors, assignment, Clear, IsSetting and destructor for each class from one macro. The
// template arguments are request type, answer type and command code, and the codes run from 0 to
// 11 without a repeat. Clear releases the command's one record parameter. It runs twice when the
// last reference goes, once from IZEBCommand::Release and again from the destructor, so each clear
// function must accept a record it has already cleared.
template class IZEBCommandT<unsigned int, ZEBCFG_CHANURI, 0>;
template class IZEBCommandT<int, ZEBINFO_SYS, 1>;
template class IZEBCommandT<int, ZEBCFG_SYS, 2>;
template class IZEBCommandT<ZEBCFG_SYS, int, 3>;
template class IZEBCommandT<unsigned int, ZEBINFO_OSD, 4>;
template class IZEBCommandT<ZEBINFO_OSD, unsigned int, 5>;
template class IZEBCommandT<unsigned int, ZEBCFG_STREAM, 6>;
template class IZEBCommandT<ZEBCFG_STREAM, unsigned int, 7>;
template class IZEBCommandT<unsigned int, ZEBABI_STREAM_VIDEO, 8>;
template class IZEBCommandT<unsigned int, ZEBCFG_ABI_ENCODE, 9>;
template class IZEBCommandT<ZEBCFG_PROFILE_IE, unsigned int, 10>;
template class IZEBCommandT<ZEBCFG_PROFILE_IE, unsigned int, 11>;

// CLS releases PARAM (m_in or m_out) with CLEAR; IsSetting is SETTING.
#define ZEB_DEFINE_COMMAND(CLS, SETTING, CLEAR, PARAM)                \
    CLS::CLS(unsigned int timeout) : CLS::IZEBCommandT(timeout) {}     \
    CLS::CLS(const CLS& other) : CLS::IZEBCommandT(other) {}           \
    CLS& CLS::operator=(const CLS& other) {                            \
        CLS::IZEBCommandT::operator=(other);                           \
        return *this;                                                  \
    }                                                                  \
    void CLS::Clear() { CLEAR(&PARAM); }                               \
    bool CLS::IsSetting() const { return SETTING; }                    \
    CLS::~CLS() { CLS::Clear(); }

// The last column must name the side that holds the record: ZEBCFG_SYS is the second template
// argument of code 2, hence m_out for GetSYSCfg, and the first of code 3, hence m_in for
// SetSYSCfg. Both profile commands carry theirs in the request.
ZEB_DEFINE_COMMAND(IZEBCommandGetChanURI,        false, ZEBCFG_CHANURI_Clear,      m_out)
ZEB_DEFINE_COMMAND(IZEBCommandGetSYSInfo,        true,  ZEBINFO_SYS_Clear,         m_out)
ZEB_DEFINE_COMMAND(IZEBCommandGetSYSCfg,         true,  ZEBCFG_SYS_Clear,          m_out)
ZEB_DEFINE_COMMAND(IZEBCommandSetSYSCfg,         true,  ZEBCFG_SYS_Clear,          m_in)
ZEB_DEFINE_COMMAND(IZEBCommandGetOSDInfo,        false, ZEBINFO_OSD_Clear,         m_out)
ZEB_DEFINE_COMMAND(IZEBCommandSetOSDInfo,        true,  ZEBINFO_OSD_Clear,         m_in)
ZEB_DEFINE_COMMAND(IZEBCommandGetStreamCfg,      false, ZEBCFG_STREAM_Clear,       m_out)
ZEB_DEFINE_COMMAND(IZEBCommandSetStreamCfg,      true,  ZEBCFG_STREAM_Clear,       m_in)
ZEB_DEFINE_COMMAND(IZEBCommandGetStreamVideoABI, false, ZEBABI_STREAM_VIDEO_Clear, m_out)
ZEB_DEFINE_COMMAND(IZEBCommandGetEncodeABI,      false, ZEBCFG_ABI_ENCODE_Clear,   m_out)
ZEB_DEFINE_COMMAND(IZEBCommandImportProfile,     false, ZEBCFG_PROFILE_IE_Clear,   m_in)
ZEB_DEFINE_COMMAND(IZEBCommandExportProfile,     false, ZEBCFG_PROFILE_IE_Clear,   m_in)
