#pragma once
// Memory in another process, for a message whose lParam points at a structure: the system copies none of
// those between processes, it hands the pointer on as it is, and the window writes its answer there.

#include "rtl/win32/Handle.h"

#include <windows.h>

class TRemoteMemory {
public:
    // Size bytes in the process of Window; Address() is null when they could not be had.
    TRemoteMemory(HWND Window, SIZE_T Size) {
        DWORD Id = 0;
        ::GetWindowThreadProcessId(Window, &Id);
        FProcess.Reset(::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, Id));
        if (FProcess) {
            FMemory = ::VirtualAllocEx(FProcess.Get(), nullptr, Size, MEM_COMMIT, PAGE_READWRITE);
        }
    }
    ~TRemoteMemory() {
        if (FMemory != nullptr) {
            ::VirtualFreeEx(FProcess.Get(), FMemory, 0, MEM_RELEASE);
        }
    }
    TRemoteMemory(const TRemoteMemory&) = delete;
    TRemoteMemory& operator=(const TRemoteMemory&) = delete;

    LPARAM Address() const { return reinterpret_cast<LPARAM>(FMemory); }
    bool Write(const void* From, SIZE_T Size) {
        return FMemory != nullptr && ::WriteProcessMemory(FProcess.Get(), FMemory, From, Size, nullptr);
    }
    bool Read(void* Into, SIZE_T Size) {
        return FMemory != nullptr && ::ReadProcessMemory(FProcess.Get(), FMemory, Into, Size, nullptr);
    }
    template <class T> bool Write(const T& Value) { return Write(&Value, sizeof Value); }
    template <class T> bool Read(T& Value) { return Read(&Value, sizeof Value); }

private:
    rtl::THandle FProcess;
    void* FMemory = nullptr;
};
