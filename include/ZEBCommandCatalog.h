// SPDX-License-Identifier: MIT
/*
 * The catalogue of the typed device commands: one entry for each of the
 * twelve commands of ZEBCommands.h, with its name ("GetSYSCfg"), its command
 * code, the record type its record parameter holds and whether that record
 * is the request or the response, and untyped access to a command's
 * parameters, so that a program that learns the command at run time (a
 * service) needs no switch over the command classes.
 *
 * Conventions: entries live as long as the library and are immutable; a
 * command given to an entry must have been made by that entry's Create. No
 * member throws.
 *
 * C++ only.
 */
#ifndef ZEBCOMMANDCATALOG_H
#define ZEBCOMMANDCATALOG_H

#include "ZEBExport.h"

#ifdef __cplusplus

class IZEBCommand;
class IZEBCatalogEntry;

class ZEB_API IZEBCommandEntry {
 public:
    /* The command's operations, untyped; filled in by the library. */
    struct Ops {
        IZEBCommand* (*create)(unsigned int timeout);
        void* (*record)(IZEBCommand* command);
        long long (*number)(IZEBCommand* command);
        void (*setNumber)(IZEBCommand* command, long long value);
    };

    constexpr IZEBCommandEntry(const char* name, unsigned int code, const char* recordType, bool recordIsRequest,
                               const Ops& ops)
        : m_name(name), m_code(code), m_recordType(recordType), m_recordIsRequest(recordIsRequest), m_ops(ops) {}

    /* The command's name: its class name without "IZEBCommand" ("GetSYSCfg"). */
    const char* Name() const;
    /* The command code (IZEBCommand::GetCommand). */
    unsigned int Code() const;
    /* The record type of the record parameter ("ZEBCFG_SYS"); the profile
     * commands carry a ZEBCFG_PROFILE_IE, which has no JSON form. */
    const char* RecordType() const;
    /* The record's catalogue entry; null for ZEBCFG_PROFILE_IE. */
    const IZEBCatalogEntry* Record() const;
    /* True when the record is the request (Set and profile commands), false
     * when it is the response (Get commands); the other parameter is a number. */
    bool RecordIsRequest() const;

    /* A new command with `timeout` ms and one reference (drop it with
     * Release); null when memory ran out. */
    IZEBCommand* Create(unsigned int timeout) const;
    /* The command's record parameter, as a pointer to its record type. */
    void* RecordParam(IZEBCommand* command) const;
    /* The command's number parameter (the channel of a Get request, the
     * response of the others), and setting it (converted to its type). */
    long long NumberParam(IZEBCommand* command) const;
    void SetNumberParam(IZEBCommand* command, long long value) const;

 private:
    const char* m_name;
    unsigned int m_code;
    const char* m_recordType;
    bool m_recordIsRequest;
    Ops m_ops;
};

class ZEB_API IZEBCommandCatalog {
 public:
    struct Range {
        const IZEBCommandEntry* first;
        const IZEBCommandEntry* last;
        const IZEBCommandEntry* begin() const { return first; }
        const IZEBCommandEntry* end() const { return last; }
    };
    /* Every command, in the order of their codes. */
    static Range All();
    /* The command of that name (exactly as Name() spells it); null for none. */
    static const IZEBCommandEntry* Find(const char* name);
};

#endif /* __cplusplus */

#endif /* ZEBCOMMANDCATALOG_H */
