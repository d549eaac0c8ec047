#pragma once

#include "os/posix/pointer/common/PointerStore.h"

#include <memory>
#include <string>

namespace os {

// labwc's own keeping of the pointer speed: pointerSpeed in the <libinput> <device> blocks of the rc.xml it
// reads (LabwcRcXml.h). That is the file named by -c in its command line, else rc.xml in the folder named
// by -C, else the first of $XDG_CONFIG_HOME/labwc/rc.xml (default ~/.config) and labwc/rc.xml in each
// folder of $XDG_CONFIG_DIRS (default /etc/xdg) that is not empty. labwc reads it again on SIGHUP, which
// "labwc --reconfigure" sends to $LABWC_PID; it has no watcher of its own.
//
// Write edits only the user's file. labwc reads only the first file it finds, so a user's rc.xml made by
// us would hide the system's one and its key bindings: where the user has none, Write refuses, saying where
// the speed is set. It refuses a file that does not parse, naming it. After the write it sends SIGHUP to
// LabwcPid, only when that process is labwc and the user's own; otherwise the apply raises to say that the
// speed holds from labwc's next reload.
std::unique_ptr<IPointerStore> CreateLabwcPointerStore(int LabwcPid);

// The rc.xml that labwc with process id LabwcPid reads and that a user may edit: the -c or -C of its
// command line where that process is labwc and the user's own, else the user's in $XDG_CONFIG_HOME. The
// system's files are never it. Empty without a home folder.
std::string LabwcConfigFile(int LabwcPid);

} // namespace os
