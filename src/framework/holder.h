// SPDX-License-Identifier: MIT
// Member definitions of the holder template (internal). Every record source
// instantiates the holder of its record explicitly, so that the instances
// are exported from the library.
#ifndef ZEB_FRAMEWORK_HOLDER_H
#define ZEB_FRAMEWORK_HOLDER_H

#include <cstring>

#include "ZEBObject.h"

template <class REC>
IZEBCFGObjectT<REC>::IZEBCFGObjectT() {
    std::memset(static_cast<void*>(&m_config), 0, sizeof m_config);
}

// Zero-filled, then copied through the virtual table. Inside this constructor
// that table is the holder's own, so the copy is the plain one; exchanger
// classes with a deep copy repeat it in their own copy constructor.
template <class REC>
IZEBCFGObjectT<REC>::IZEBCFGObjectT(const IZEBCFGObjectT& other) : IZEBCFGObject(other) {
    std::memset(static_cast<void*>(&m_config), 0, sizeof m_config);
    Copy(m_config, other.m_config);
}

template <class REC>
IZEBCFGObjectT<REC>::~IZEBCFGObjectT() {}

template <class REC>
void IZEBCFGObjectT<REC>::Release() {}

template <class REC>
bool IZEBCFGObjectT<REC>::Equals(const REC& a, const REC& b) {
    return zeb::PlainSame(a, b);
}

template <class REC>
void IZEBCFGObjectT<REC>::Copy(REC& dst, const REC& src) {
    dst = src;
}

template <class REC>
REC& IZEBCFGObjectT<REC>::GetConfig() {
    return m_config;
}

template <class REC>
void IZEBCFGObjectT<REC>::GetConfig(REC& out) {
    Copy(out, m_config);
}

template <class REC>
void IZEBCFGObjectT<REC>::SetConfig(const REC& rec) {
    Copy(m_config, rec);
}

template <class REC>
void IZEBCFGObjectT<REC>::operator=(const REC& rec) {
    Copy(m_config, rec);
}

template <class REC>
void IZEBCFGObjectT<REC>::operator=(const IZEBCFGObjectT& other) {
    Copy(m_config, other.m_config);
}

template <class REC>
bool IZEBCFGObjectT<REC>::operator==(const REC& rec) {
    return Equals(m_config, rec);
}

template <class REC>
bool IZEBCFGObjectT<REC>::operator==(const IZEBCFGObjectT& other) {
    return Equals(m_config, other.m_config);
}

#endif  // ZEB_FRAMEWORK_HOLDER_H
