// The offer made after an archive is opened: when it is a gzip or compress
// file whose one member is a TAR file (x.tgz, x.tar.gz, x.tar.Z), question
// 615 asks whether to decompress it and open the TAR in its place.
#pragma once

namespace orvane {

// The member is extracted by the unzip engine, as any extraction runs (the
// busy state, the status line and meter, the pump with its interruption
// question, the engine's own messages), into a new private temporary
// directory, and the TAR found there is opened (catalogue's
// OpenTemporaryTar). When the engine fails, message 617 follows its
// messages; an aborted run says nothing more. Either way nothing is left
// in the temporary directory and the compressed file stays open. True when
// the TAR was opened.
bool OfferTarInsideGzip();

}  // namespace orvane
