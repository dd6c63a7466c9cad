// SPDX-License-Identifier: MIT
#include "convert.h"

#include <cmath>
#include <string>

namespace py = pybind11;

namespace zebpy {

namespace {
constexpr unsigned kMaxDepth = 200;

[[noreturn]] void Overflow() {
    PyErr_SetString(PyExc_OverflowError, "an int beyond 64 bits has no JSON form a device reads");
    throw py::error_already_set();
}

std::string Utf8(py::handle s) {
    // Surrogate escapes made by FromJson go back to the bytes they stand for.
    PyObject* bytes = PyUnicode_AsEncodedString(s.ptr(), "utf-8", "surrogateescape");
    if (bytes == nullptr) throw py::error_already_set();
    py::object owned = py::reinterpret_steal<py::object>(bytes);
    return std::string(PyBytes_AS_STRING(bytes), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes)));
}

py::str Text(const std::string& s) {
    PyObject* o = PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "surrogateescape");
    if (o == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(o);
}
}  // namespace

Json::Value ToJson(py::handle obj, unsigned depth) {
    if (depth > kMaxDepth) throw py::value_error("nested deeper than 200 levels (does a dict or list hold itself?)");
    if (obj.is_none()) return Json::Value();
    if (PyBool_Check(obj.ptr())) return Json::Value(obj.ptr() == Py_True);
    if (PyLong_Check(obj.ptr())) {
        int overflow = 0;
        const long long v = PyLong_AsLongLongAndOverflow(obj.ptr(), &overflow);
        if (overflow == 0) {
            if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
            return Json::Value(static_cast<Json::Int64>(v));
        }
        if (overflow > 0) {
            const unsigned long long u = PyLong_AsUnsignedLongLong(obj.ptr());
            if (u == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
                PyErr_Clear();
                Overflow();
            }
            return Json::Value(static_cast<Json::UInt64>(u));
        }
        Overflow();
    }
    if (PyFloat_Check(obj.ptr())) {
        const double d = PyFloat_AsDouble(obj.ptr());
        if (!std::isfinite(d)) throw py::value_error("NaN and infinity have no JSON form");
        return Json::Value(d);
    }
    if (PyUnicode_Check(obj.ptr())) return Json::Value(Utf8(obj));
    if (PyList_Check(obj.ptr()) || PyTuple_Check(obj.ptr())) {
        Json::Value a(Json::arrayValue);
        for (py::handle item : obj) a.append(ToJson(item, depth + 1));
        return a;
    }
    if (PyDict_Check(obj.ptr())) {
        Json::Value o(Json::objectValue);
        for (auto item : py::reinterpret_borrow<py::dict>(obj)) {
            if (!PyUnicode_Check(item.first.ptr()))
                throw py::type_error("JSON object keys are str, not " +
                                     std::string(Py_TYPE(item.first.ptr())->tp_name));
            const std::string key = Utf8(item.first);
            o[key] = ToJson(item.second, depth + 1);
        }
        return o;
    }
    throw py::type_error(std::string("no JSON form for ") + Py_TYPE(obj.ptr())->tp_name);
}

py::object FromJson(const Json::Value& v) {
    switch (v.type()) {
        case Json::nullValue: return py::none();
        case Json::booleanValue: return py::bool_(v.asBool());
        case Json::intValue: return py::int_(static_cast<long long>(v.asInt64()));
        case Json::uintValue: return py::int_(static_cast<unsigned long long>(v.asUInt64()));
        case Json::realValue: return py::float_(v.asDouble());
        case Json::stringValue: return Text(v.asString());
        case Json::arrayValue: {
            py::list l;
            for (const Json::Value& e : v) l.append(FromJson(e));
            return std::move(l);
        }
        case Json::objectValue: {
            py::dict d;
            for (auto it = v.begin(); it != v.end(); ++it) d[Text(it.name())] = FromJson(*it);
            return std::move(d);
        }
    }
    return py::none();
}

}  // namespace zebpy
