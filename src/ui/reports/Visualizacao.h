#pragma once

#include "core/reports/Report.h"

#include <functional>
#include <memory>

class QWidget;

namespace base {
class Notifier;
}

// A fresh row source for each painting: the preview paints once to show the
// pages and again when they are sent to a printer.
using NovaFonte = std::function<std::unique_ptr<reports::FonteDeLinhas>()>;

// Shows the report in the preview window, maximized at whole-page zoom, and
// from there on the printer. The pages are painted first, under a progress box
// whose "Cancelar" stops them: a stopped or failed report opens nothing.
// False when nothing was shown.
bool VisualizarRelatorio(QWidget *pai, const reports::Relatorio &relatorio, const NovaFonte &fonte,
                         base::Notifier &notifier);
