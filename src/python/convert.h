// SPDX-License-Identifier: MIT
// Python objects to and from JSON values, for the zebconfig module.
//
// To JSON: None, bool, int (within 64 bits, signed or unsigned), float
// (finite), str, list and tuple, and dict with str keys, nested at most 200
// levels (a dict that holds itself is caught by the bound). Anything else
// raises TypeError, an int beyond 64 bits OverflowError, a float that is not
// finite or nesting too deep ValueError.
// From JSON: texts that are not UTF-8 (a record keeps the bytes it was
// given) become str with surrogate escapes, so that they go back as they
// came.
#ifndef ZEB_PYTHON_CONVERT_H
#define ZEB_PYTHON_CONVERT_H

#include <pybind11/pybind11.h>

#include <json/value.h>

namespace zebpy {

Json::Value ToJson(pybind11::handle obj, unsigned depth = 0);
pybind11::object FromJson(const Json::Value& v);

}  // namespace zebpy

#endif  // ZEB_PYTHON_CONVERT_H
