#pragma once
// The Win32 calls of the Windows file backend, one virtual method each, so that tests can make a call fail
// the way Windows can where Wine does not: a scanner holding the file, a replace that stops half-way, an
// attribute query that is denied. Each method behaves as its call does, the last error included.

#include "xml/FileSystem.h"

#include <windows.h>

#include <chrono>
#include <memory>

namespace xml {

class TWin32FileCalls {
public:
    virtual ~TWin32FileCalls() = default;

    virtual HANDLE Create(const wchar_t* Name, DWORD Access, DWORD Share, DWORD Disposition) {
        return ::CreateFileW(Name, Access, Share, nullptr, Disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    virtual DWORD Attributes(const wchar_t* Name) { return ::GetFileAttributesW(Name); }
    virtual BOOL Replace(const wchar_t* Replaced, const wchar_t* Replacement, const wchar_t* Backup,
                         DWORD Flags) {
        return ::ReplaceFileW(Replaced, Replacement, Backup, Flags, nullptr, nullptr);
    }
    virtual BOOL Move(const wchar_t* From, const wchar_t* To, DWORD Flags) {
        return ::MoveFileExW(From, To, Flags);
    }
};

// The file system over Calls. NewFileSystem() gives the one over the calls set last by SetFileCalls, at
// first the real ones.
std::shared_ptr<IFileSystem> NewWin32FileSystem(std::shared_ptr<TWin32FileCalls> Calls,
                                                std::chrono::milliseconds BusyFileWait = DefaultBusyFileWait,
                                                TWaitFunction Wait = {});

// The calls of every file system that NewFileSystem() makes from now on; none brings back the real ones. A
// test copy of the program sets its own before anything opens a file.
void SetFileCalls(std::shared_ptr<TWin32FileCalls> Calls);

} // namespace xml
