// Connects the operations to the external archivers' command builders and
// to the command runner: the jobs the engines leave (Delete, Test, the
// viewer's extraction and update of ARJ and LZH archives, ZIP work for
// PKZIP/PKUNZIP) and the start of viewers. The window and orvane-cli call
// it once; tests may install recorders in its place.
#pragma once

namespace orvane {

void UseExternalPrograms();

}  // namespace orvane
