#pragma once

class QCoreApplication;

// Brazilian Portuguese for what Qt itself shows (standard buttons, the file
// and folder dialogs, context menus) and for numbers and dates. False when
// the translation file is not installed: the program still runs, in English
// for those texts.
bool CarregarIdioma(QCoreApplication &app);
