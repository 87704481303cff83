// The export window, driven offscreen over a scratch database whose
// processing month has the manager data and one clean care record.
#include "JanelasTeste.h"
#include "support/CareRecords.h"
#include "support/KitSlice.h"
#include "support/TestHome.h"

#include "core/app/Manager.h"
#include "core/base/IniFile.h"
#include "core/exchange/Export.h"
#include "ui/exchange/FrmExportar_QOX.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using base::Answer;

namespace {

QDateTime agora() { return QDateTime(QDate(2024, 2, 3), QTime(10, 20, 30)); }

// The month can go out: manager data, the slice of the kit and one clean record.
bool semearMesExportavel(TestHome &home)
{
    db::Connection &c = home.db();
    SemearFatiaKit(c);
    GravarAtendimento(c, AtendimentoLimpo("1", "AD", false, 1));
    const app::DadosGestor gestor{
        QStringLiteral("PREFEITURA DE TESTE"), "SMS", "12345678000199", "SECRETARIA DE SAUDE", "355030", "SP", "M"};
    return app::GravarDadosGestor(c, gestor).concluido();
}

// Everything in the folder, hidden files included.
QStringList conteudo(const QString &pasta)
{
    return QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Counts the times a widget is shown.
class Exibicoes : public QObject {
public:
    int vezes = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            ++vezes;
        return false;
    }
};

// The window shown, with its clock fixed, the backup window replaced by a
// counter (and an optional step) and the opening of the protocol noted.
struct Janela {
    explicit Janela(TestHome &home) : w(*home.dm, home.session)
    {
        w.definirRelogio(agora);
        w.definirAbrirProtocolo([this](const QString &arquivo) { abertos << arquivo; });
        w.definirBackup([this] {
            ++backups;
            if (aoFazerBackup)
                aoFazerBackup();
        });
        w.show();
    }
    template <typename T> T *c(const char *nome) { return filho<T>(&w, nome); }
    // The folder, the name typed, then "Exportar".
    void exportar(const QString &pasta, const QString &nome)
    {
        w.definirPasta(pasta);
        auto *campo = c<QLineEdit>("EdtNomeArquivo");
        campo->clear();
        QTest::keyClicks(campo, nome);
        QTest::mouseClick(c<QPushButton>("BtnExportar"), Qt::LeftButton);
    }

    TFrmExportar_QOX w;
    QStringList abertos;
    int backups = 0;
    std::function<void()> aoFazerBackup;
};

}  // namespace

class TstExportWindow : public QObject {
    Q_OBJECT

private slots:
    void janelaEmRepouso();
    void exportaOMes();
    void backupAntesDeGravar();
    void recusasNaoGravamNada();
    void pastaSemGravacao();
};

void TstExportWindow::janelaEmRepouso()
{
    TestHome home;
    Janela j(home);
    QCOMPARE(j.w.windowTitle(), QStringLiteral("Exportação da Produção Quiral"));
    QCOMPARE(j.w.minimumSize(), j.w.maximumSize());
    QCOMPARE(j.c<QLabel>("LblExtensao")->text(), QStringLiteral(".JAN"));
    QCOMPARE(filho<QLabel>(j.c<QStatusBar>("StatusBar1"), "LblStatus")->text(),
             QStringLiteral("Informe o drive/pasta e nome do arquivo    ESC - Saida"));
    QVERIFY(!j.c<QLabel>("LblAguarde")->isVisible());
    QVERIFY(!j.c<QPushButton>("BtnProtocolo")->isEnabled());
    QCOMPARE(j.c<QPushButton>("BtnFechar")->toolTip(), QStringLiteral("Fechar Formulário"));
    // No export yet: the tree starts at the operator's home.
    QCOMPARE(j.w.pastaSelecionada(), QDir::cleanPath(QDir::homePath()));

    auto *nome = j.c<QLineEdit>("EdtNomeArquivo");
    QTest::keyClicks(nome, "ab12");
    QCOMPARE(nome->text(), QStringLiteral("AB12"));
    nome->clear();
    QApplication::clipboard()->setText(QStringLiteral("a/b..x"));
    nome->paste();
    QCOMPARE(nome->text(), QStringLiteral("ABX"));
    // Dropped characters do not count against the six; a seventh typed one is refused.
    nome->clear();
    QApplication::clipboard()->setText(QStringLiteral("ab-12-cd-9"));
    nome->paste();
    QCOMPARE(nome->text(), QStringLiteral("AB12CD"));
    QTest::keyClicks(nome, "e");
    QCOMPARE(nome->text(), QStringLiteral("AB12CD"));

    QTest::keyClick(&j.w, Qt::Key_Escape);
    QVERIFY(!j.w.isVisible());
}

void TstExportWindow::exportaOMes()
{
    TestHome home;
    QVERIFY(semearMesExportavel(home));
    QTemporaryDir dir;
    const QString pasta = QDir::cleanPath(dir.path());
    const QString mes = home.session.CompetenciaMovimento;
    const QString arquivo = QDir(pasta).filePath(exchange::NomeArquivoProducao("123456", mes));
    const QString protocolo = QDir(pasta).filePath(exchange::NomeArquivoProtocolo("123456", mes));
    Janela j(home);
    Exibicoes aguarde;
    j.c<QLabel>("LblAguarde")->installEventFilter(&aguarde);
    home.notifier.script = {Answer::No};
    j.exportar(pasta, "123456");

    const base::Message oferta = home.notifier.messages.value(0);
    QCOMPARE(oferta.text, exchange::kMsgBackup);
    QCOMPARE(oferta.caption, QString());
    QCOMPARE(oferta.icon, base::Icon::Question);
    QCOMPARE(oferta.buttons, base::Buttons::YesNo);
    QCOMPARE(j.backups, 0);
    QVERIFY2(home.notifier.texts().contains(exchange::kMsgSucesso), qPrintable(home.notifier.texts().join(u'|')));
    QCOMPARE(conteudo(pasta), (QStringList{QFileInfo(arquivo).fileName(), QFileInfo(protocolo).fileName()}));
    QVERIFY(QFileInfo(arquivo).size() > 0);
    QCOMPARE(j.abertos.size(), 1);
    QCOMPARE(QFileInfo(j.abertos.first()).canonicalFilePath(), QFileInfo(protocolo).canonicalFilePath());
    QFile f(protocolo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("03/02/2024  10:20:30"));

    // The label showed during the check only; the gauge ends full.
    QVERIFY(aguarde.vezes > 0);
    QVERIFY(!j.c<QLabel>("LblAguarde")->isVisible());
    auto *gauge = j.c<QProgressBar>("ProgressBar1");
    QCOMPARE(gauge->value(), gauge->maximum());
    QVERIFY(j.c<QPushButton>("BtnExportar")->isEnabled());
    QVERIFY(j.c<QPushButton>("BtnFechar")->isEnabled());

    // The protocol just written, in the preview.
    auto *verProtocolo = j.c<QPushButton>("BtnProtocolo");
    QVERIFY(verProtocolo->isEnabled());
    QList<int> paginas;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (auto *previa = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget())) {
            auto *w = previa->findChild<QPrintPreviewWidget *>();
            paginas << (w ? w->pageCount() : -1);
            previa->reject();
        }
    });
    vigia.start(20);
    QTest::mouseClick(verProtocolo, Qt::LeftButton);
    vigia.stop();
    QCOMPARE(paginas.size(), 1);
    QVERIFY(paginas.first() >= 1);

    // The next opening starts in the folder of this export.
    QCOMPARE(base::IniFile(home.dm->qoxIni()).value("XUF", "EXP"), pasta);
    TFrmExportar_QOX seguinte(*home.dm, home.session);
    QCOMPARE(seguinte.pastaSelecionada(), pasta);
}

// Yes to the offer: the backup window first, and only then the files. The
// window cannot be closed meanwhile.
void TstExportWindow::backupAntesDeGravar()
{
    TestHome home;
    QVERIFY(semearMesExportavel(home));
    QTemporaryDir dir;
    Janela j(home);
    QStringList antes;
    bool exportarLigado = true, fecharLigado = true;
    j.aoFazerBackup = [&] {
        antes = conteudo(dir.path());
        exportarLigado = j.c<QPushButton>("BtnExportar")->isEnabled();
        fecharLigado = j.c<QPushButton>("BtnFechar")->isEnabled();
        QTest::keyClick(&j.w, Qt::Key_Escape);
    };
    home.notifier.script = {Answer::Yes};
    j.exportar(dir.path(), "123456");
    QCOMPARE(j.backups, 1);
    QVERIFY2(antes.isEmpty(), qPrintable(antes.join(u' ')));
    QVERIFY(!exportarLigado && !fecharLigado);
    QVERIFY(j.w.isVisible());
    QCOMPARE(conteudo(dir.path()).size(), 2);
    QVERIFY(home.notifier.contains(exchange::kMsgSucesso));
}

void TstExportWindow::recusasNaoGravamNada()
{
    TestHome home;
    QVERIFY(semearMesExportavel(home));
    QTemporaryDir dir;
    Janela j(home);
    j.exportar(dir.path(), QString());
    QCOMPARE(home.notifier.texts(), QStringList{exchange::kMsgNomeArquivo});
    QCOMPARE(home.notifier.messages.first().caption, QStringLiteral("AVISO"));
    QCOMPARE(home.notifier.messages.first().icon, base::Icon::Warning);
    QVERIFY(j.c<QPushButton>("BtnExportar")->isEnabled());

    // A record with errors, and No to going on: only the question, then nothing.
    GravarAtendimento(home.db(), AtendimentoChave("2", "202401", "1234567", "100000000010002", "20240102"));
    home.notifier.messages.clear();
    home.notifier.script = {Answer::No};
    j.exportar(dir.path(), "123456");
    QCOMPARE(home.notifier.texts(), QStringList{exchange::kMsgComErros});
    QVERIFY(conteudo(dir.path()).isEmpty());
    QCOMPARE(j.backups, 0);
    QVERIFY(j.abertos.isEmpty());
    QVERIFY(j.c<QPushButton>("BtnExportar")->isEnabled());
    QVERIFY(!j.c<QPushButton>("BtnProtocolo")->isEnabled());
}

void TstExportWindow::pastaSemGravacao()
{
    TestHome home;
    QVERIFY(semearMesExportavel(home));
    QTemporaryDir dir;
    QFile arquivo(dir.filePath("arquivo"));
    QVERIFY(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    Janela j(home);
    home.notifier.script = {Answer::No};
    // A folder inside a regular file: nothing can be created there, whoever runs the test.
    j.exportar(dir.filePath("arquivo/pasta"), "123456");
    QVERIFY(home.notifier.texts().last().startsWith(exchange::kMsgNaoGerou));
    QCOMPARE(home.notifier.messages.last().caption, QStringLiteral("ERRO"));
    QCOMPARE(home.notifier.messages.last().icon, base::Icon::Error);
    QVERIFY(!home.notifier.contains(exchange::kMsgSucesso));
    QCOMPARE(conteudo(dir.path()), QStringList{"arquivo"});
    QVERIFY(j.abertos.isEmpty());
    QVERIFY(j.c<QPushButton>("BtnExportar")->isEnabled());
    QVERIFY(j.c<QPushButton>("BtnFechar")->isEnabled());
    QVERIFY(!j.c<QPushButton>("BtnProtocolo")->isEnabled());
    QVERIFY(!base::IniFile(home.dm->qoxIni()).contains("XUF", "EXP"));
}

QTEST_MAIN(TstExportWindow)
#include "tst_exportwindow.moc"
