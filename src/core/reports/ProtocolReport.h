#pragma once

// The delivery protocol on paper: its text lines as written to its file, in
// fixed pitch, so its columns stand as they do in a text editor.

#include "core/reports/Report.h"

#include <QByteArray>
#include <memory>

namespace reports {

Relatorio RelatorioProtocolo();
// The lines of a protocol file's bytes (Windows-1252, CRLF).
std::unique_ptr<FonteDeLinhas> FonteProtocolo(const QByteArray &protocolo);

}  // namespace reports
