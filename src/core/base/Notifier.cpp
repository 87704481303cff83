/*
 * Builds Messages for the program's message functions and hands them to a Notifier. The Msg*
 * functions mark their boxes as system boxes, while MostrarMensagem and the wrappers built on it
 * use application boxes. RecordingNotifier stores each message and answers from its script.
 */
#include "core/base/Notifier.h"

#include <QStringList>

namespace base {

void MsgAviso(Notifier &n, const QString &text)
{
    n.show({QStringLiteral("Aviso"), text, Icon::Warning, Buttons::Ok, true});
}

void MsgErro(Notifier &n, const QString &text)
{
    n.show({QStringLiteral("Erro"), text, Icon::Error, Buttons::Ok, true});
}

Answer MsgPergunta(Notifier &n, const QString &caption, const QString &text)
{
    return n.show({caption, text, Icon::Question, Buttons::YesNo, true});
}

Answer MsgConfirma(Notifier &n, const QString &caption, const QString &text)
{
    return n.show({caption, text, Icon::Question, Buttons::OkCancel, true});
}

Answer MostrarMensagem(Notifier &n, const QString &text, const QString &caption, int kind)
{
    // Kinds outside 0–4 keep this plain OK box with no icon.
    Message m{caption, text, Icon::None, Buttons::Ok, false};
    switch (kind) {
    case 0:
        m.icon = Icon::Question;
        m.buttons = Buttons::YesNo;
        break;
    case 1: m.icon = Icon::Warning; break;
    case 2: m.icon = Icon::Error; break;
    // A warning ("Aviso") always carries the warning icon.
    case 3:
        // The caption is compared ignoring case, so "aviso" also gets the warning icon; Informar's
        // caption gets the information icon.
        m.icon = caption.compare(QStringLiteral("AVISO"), Qt::CaseInsensitive) == 0 ? Icon::Warning : Icon::Information;
        break;
    case 4:
        m.icon = Icon::Question;
        m.buttons = Buttons::YesNoCancel;
        break;
    default: break;
    }
    return n.show(m);
}

bool PerguntarAviso(Notifier &n, const QString &text)
{
    // Kind 0 gives a Yes/No box; only Yes returns true.
    return MostrarMensagem(n, text, QStringLiteral("AVISO"), 0) == Answer::Yes;
}

void AlertarAtencao(Notifier &n, const QString &text) { MostrarMensagem(n, text, QStringLiteral("ATENÇÃO"), 1); }
void MostrarErro(Notifier &n, const QString &text) { MostrarMensagem(n, text, QStringLiteral("ERRO"), 2); }
void Informar(Notifier &n, const QString &text) { MostrarMensagem(n, text, QStringLiteral("INFORMAÇÃO"), 3); }

Answer RecordingNotifier::show(const Message &message)
{
    messages.append(message);
    // Scripted answers are used in order, one per message, before the fallback applies.
    if (!script.isEmpty())
        return script.takeFirst();
    // Ok is not one of a Yes/No box's buttons, so the default fallback answers such boxes Yes;
    // every other box gets the fallback as it is.
    if (fallback == Answer::Ok && message.buttons == Buttons::YesNo)
        return Answer::Yes;
    return fallback;
}

QStringList RecordingNotifier::texts() const
{
    QStringList out;
    for (const Message &m : messages)
        out << m.text;
    return out;
}

bool RecordingNotifier::contains(const QString &fragment) const
{
    for (const Message &m : messages)
        if (m.text.contains(fragment))
            return true;
    return false;
}

}  // namespace base
