#pragma once
// The XDG base folders of the user, as bytes, shared by the shell folders and the instance guard.

#include <string>

namespace os::xdg {

// The value of the environment variable Name when it is an absolute path, else empty (the XDG rules
// ignore relative values).
std::string EnvPath(const char* Name);

// $HOME when absolute, else the home folder of the password database, else empty.
std::string HomeDir();

// The base folder that Variable names, else Home + "/" + Default below the home folder; empty when the
// home folder is unknown. A trailing "/" stays as given.
std::string BaseFolder(const char* Variable, const char* Default);

// Creates the base folder of BaseFolder(Variable, Default) where missing, with the missing folders above
// it, each 0700, as the XDG rules ask; the home folder itself is never made. Failures are silent.
void CreateBaseFolder(const char* Variable, const char* Default);

} // namespace os::xdg
