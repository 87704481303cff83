// The attendance mirror, the attendance list and the preliminary extract
// windows, and the destination folder window, driven offscreen over a
// scratch database.
#include "JanelasTeste.h"
#include "support/CareRecords.h"
#include "support/TestHome.h"

#include "core/app/Manager.h"
#include "core/domain/CareRecordKey.h"
#include "core/reports/AttendanceFilters.h"
#include "core/reports/PreliminaryExtract.h"
#include "ui/reports/FrmEspelhoAD.h"
#include "ui/reports/FrmRel_RelacaoAtendimentos.h"
#include "ui/reports/FrmSalvarDestino.h"
#include "ui/reports/RelExportaCasaCivil.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using reports::FormatoArquivo;

namespace {

const QString kTxtGerado = QStringLiteral("Arquivo TXT gerado com sucesso !!!");

// Two home-care records of January 2024, one per establishment, each with an action.
void gravarRegistros(db::Connection &c)
{
    int paciente = 1;
    for (const char *estabelecimento : {"1234567", "7654321"}) {
        NovoAtendimento a = AtendimentoChave(QString::number(paciente), "202401", QString::fromLatin1(estabelecimento),
                                             QStringLiteral("70000000000000%1").arg(paciente), "20240102");
        a.com("CO_CPF_PACIENTE", domain::kCpfZerado).com("NM_PACIENTE", "PACIENTE DE TESTE").com("FL_ERRO", "N");
        a.acao(
            {{"CO_ACAO", "0301050074"}, {"DT_REALIZACAO", "20240105"}, {"NO_QUANTIDADE", "1"}, {"CO_CBO", "225125"}});
        GravarAtendimento(c, a);
        ++paciente;
    }
}

QStringList itens(QComboBox *lista)
{
    QStringList out;
    for (int i = 0; i < lista->count(); ++i)
        out << lista->itemText(i);
    return out;
}

// Everything in the folder, hidden files included.
QStringList conteudo(const QString &pasta)
{
    return QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Watches for the windows a step opens: closes each preview (noting its pages)
// and notes any other modal window.
struct Vigia {
    Vigia()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget *m = QApplication::activeModalWidget();
            if (auto *previa = qobject_cast<QPrintPreviewDialog *>(m)) {
                auto *w = previa->findChild<QPrintPreviewWidget *>();
                paginas << (w ? w->pageCount() : -1);
                maximizada = previa->isMaximized();
                previa->reject();
            } else if (m && m != dono && !qobject_cast<QProgressDialog *>(m)) {
                outras << QString::fromLatin1(m->metaObject()->className());
            }
        });
        timer.start(20);
    }
    QTimer timer;
    QWidget *dono = nullptr;
    QList<int> paginas;
    QStringList outras;
    bool maximizada = false;
};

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

using AbrirJanela = std::function<std::unique_ptr<QDialog>(TestHome &)>;

// The two windows that share the instrument list and the print checks.
QList<std::pair<const char *, AbrirJanela>> janelasDeFiltro()
{
    return {
        {"TFrmEspelhoAD", [](TestHome &h) { return std::unique_ptr<QDialog>(new TFrmEspelhoAD(*h.dm, h.session)); }},
        {"TFrmRel_RelacaoAtendimentos",
         [](TestHome &h) { return std::unique_ptr<QDialog>(new TFrmRel_RelacaoAtendimentos(*h.dm, h.session)); }},
    };
}

}  // namespace

class TstAttendanceWindows : public QObject {
    Q_OBJECT

private slots:
    void imprimirPedeInstrumentoEFiltro();
    void listaDeInstrumentosSoPsi();
    void relacaoEmArquivo();
    void previaPreliminar();
    void destinoConfirmaOuCancela();
};

// Both filter windows: no instrument, an instrument without records, then the
// preview of the records found.
void TstAttendanceWindows::imprimirPedeInstrumentoEFiltro()
{
    TestHome home;
    home.session.ServicoAdAtivo = true;
    home.session.ServicoPsiAtivo = true;
    gravarRegistros(home.db());
    for (const auto &[nome, abrir] : janelasDeFiltro()) {
        std::unique_ptr<QDialog> janela = abrir(home);
        janela->show();
        QVERIFY2(QTest::qWaitForWindowActive(janela.get()), nome);
        auto *instrumento = filho<QComboBox>(janela.get(), "CbInstrumento");
        auto *imprimir = filho<QPushButton>(janela.get(), "BtnImprimir");
        QCOMPARE(itens(instrumento), (QStringList{reports::kItemSelecione, reports::kItemAd, reports::kItemPsi}));
        QCOMPARE(instrumento->currentIndex(), 0);
        Vigia vigia;
        vigia.dono = janela.get();

        filho<QPushButton>(janela.get(), "BtnFechar")->setFocus();
        home.notifier.messages.clear();
        QTest::mouseClick(imprimir, Qt::LeftButton);
        QCOMPARE(home.notifier.texts(), QStringList{reports::kMsgInformeInstrumento});
        QCOMPARE(home.notifier.messages.first().icon, base::Icon::Warning);
        QVERIFY2(QApplication::focusWidget() == instrumento, nome);

        // No psychosocial record: the no-row box, no preview.
        instrumento->setCurrentIndex(2);
        home.notifier.messages.clear();
        QTest::mouseClick(imprimir, Qt::LeftButton);
        QCOMPARE(home.notifier.texts(), QStringList{reports::kMsgFiltroVazio});
        QCOMPARE(home.notifier.messages.first().icon, base::Icon::Warning);
        QVERIFY2(vigia.paginas.isEmpty(), nome);

        instrumento->setCurrentIndex(1);
        home.notifier.messages.clear();
        QTest::mouseClick(imprimir, Qt::LeftButton);
        QVERIFY2(home.notifier.messages.isEmpty(), qPrintable(home.notifier.texts().join(u'|')));
        QCOMPARE(vigia.paginas.size(), 1);
        QVERIFY2(vigia.paginas.first() >= 1, nome);
        QVERIFY2(vigia.maximizada, nome);
        QVERIFY2(vigia.outras.isEmpty(), qPrintable(vigia.outras.join(u' ')));
        QVERIFY2(janela->isVisible(), nome);
    }
}

// The instruments switched off are not offered; the psychosocial one lists
// its own origins. The list window keeps the text shown across the refill.
void TstAttendanceWindows::listaDeInstrumentosSoPsi()
{
    TestHome home;
    home.session.ServicoAdAtivo = false;
    home.session.ServicoPsiAtivo = true;
    db::Connection &c = home.db();
    c.execute("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('28', '01', 'ORIGEM AD')");
    c.execute("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('62', '01', 'DEMANDA PSI')");
    c.execute("INSERT INTO S_CDN (CDN_TB, CDN_IT, CDN_DSCR) VALUES ('62', '02', 'OUTRO CAPS')");
    c.commit();
    for (const auto &[nome, abrir] : janelasDeFiltro()) {
        std::unique_ptr<QDialog> janela = abrir(home);
        janela->show();
        auto *instrumento = filho<QComboBox>(janela.get(), "CbInstrumento");
        auto *origem = filho<QComboBox>(janela.get(), "Origem_ComboBox");
        QCOMPARE(itens(instrumento), (QStringList{reports::kItemSelecione, reports::kItemPsi}));
        QCOMPARE(itens(origem), QStringList{reports::kTodos});
        const bool editavel = origem->isEditable();
        if (editavel)
            origem->setEditText(QStringLiteral("02"));
        instrumento->setCurrentIndex(1);
        QCOMPARE(itens(origem), (QStringList{reports::kTodos, "01-DEMANDA PSI", "02-OUTRO CAPS"}));
        QCOMPARE(origem->currentText(), editavel ? QStringLiteral("02") : reports::kTodos);
        QVERIFY2(home.notifier.messages.isEmpty(), nome);
    }
}

// The list window's files: typed filters bound as values, the save dialog
// asked only when rows exist, a cancelled dialog silent, a written file said.
void TstAttendanceWindows::relacaoEmArquivo()
{
    TestHome home;
    home.session.ServicoAdAtivo = true;
    gravarRegistros(home.db());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TFrmRel_RelacaoAtendimentos janela(*home.dm, home.session);
    QList<FormatoArquivo> pedidos;
    QString resposta;
    janela.definirPedirArquivo([&](FormatoArquivo formato) {
        pedidos << formato;
        return resposta;
    });
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    auto *imprimir = filho<QPushButton>(&janela, "BtnImprimir");
    auto *quex = filho<QComboBox>(&janela, "QUEX_ComboBox");
    auto *progresso = filho<QProgressBar>(&janela, "Progresso");
    QCOMPARE(quex->currentText(), reports::kTodos);
    QCOMPARE(filho<QComboBox>(&janela, "Equipe_ComboBox")->currentText(), reports::kTodas);
    QVERIFY(filho<QRadioButton>(&janela, "RdbPadrao")->isChecked());
    QVERIFY(!progresso->isVisible());
    filho<QComboBox>(&janela, "CbInstrumento")->setCurrentIndex(1);

    // An apostrophe typed is a value like any other: it simply matches nothing.
    quex->lineEdit()->clear();
    QTest::keyClicks(quex->lineEdit(), "o'brien");
    QCOMPARE(quex->currentText(), QStringLiteral("O'BRIEN"));
    filho<QRadioButton>(&janela, "RdbTexto")->click();
    QTest::mouseClick(imprimir, Qt::LeftButton);
    QCOMPARE(home.notifier.texts(), QStringList{reports::kMsgFiltroVazio});
    QCOMPARE(home.notifier.messages.first().icon, base::Icon::Warning);
    QVERIFY(pedidos.isEmpty());

    // Only records with errors: none here.
    quex->setEditText(QStringLiteral("1234567"));
    auto *registros = filho<QComboBox>(&janela, "CmbRegistros");
    QCOMPARE(itens(registros),
             (QStringList{"TODOS OS REGISTROS", "SOMENTE REGISTROS SEM ERROS", "SOMENTE REGISTROS COM ERRO"}));
    registros->setCurrentIndex(2);
    home.notifier.messages.clear();
    QTest::mouseClick(imprimir, Qt::LeftButton);
    QCOMPARE(home.notifier.texts(), QStringList{reports::kMsgFiltroVazio});
    QVERIFY(pedidos.isEmpty());

    // The dialog cancelled: nothing written, nothing said.
    registros->setCurrentIndex(1);
    home.notifier.messages.clear();
    QTest::mouseClick(imprimir, Qt::LeftButton);
    QCOMPARE(pedidos.size(), 1);
    QCOMPARE(pedidos.first(), FormatoArquivo::Texto);
    QVERIFY2(home.notifier.messages.isEmpty(), qPrintable(home.notifier.texts().join(u'|')));
    QVERIFY(conteudo(dir.path()).isEmpty());

    // The spreadsheet shows the gauge and asks for its own kind of file.
    filho<QRadioButton>(&janela, "RdbExcel")->click();
    QVERIFY(progresso->isVisible());
    QTest::mouseClick(imprimir, Qt::LeftButton);
    QCOMPARE(pedidos.last(), FormatoArquivo::Planilha);
    QVERIFY(home.notifier.messages.isEmpty() && conteudo(dir.path()).isEmpty());

    // The text file of the one establishment typed: its header and one row.
    filho<QRadioButton>(&janela, "RdbTexto")->click();
    resposta = dir.filePath(QStringLiteral("lista.txt"));
    QTest::mouseClick(imprimir, Qt::LeftButton);
    QCOMPARE(home.notifier.texts(), QStringList{kTxtGerado});
    QCOMPARE(home.notifier.messages.first().icon, base::Icon::Warning);
    QCOMPARE(conteudo(dir.path()), QStringList{"lista.txt"});
    QFile arquivo(resposta);
    QVERIFY(arquivo.open(QIODevice::ReadOnly));
    const QByteArray bytes = arquivo.readAll();
    QCOMPARE(bytes.trimmed().split('\n').size(), 2);
    QVERIFY(bytes.contains("1234567") && !bytes.contains("7654321"));
    QVERIFY(imprimir->isEnabled() && filho<QPushButton>(&janela, "BtnFechar")->isEnabled());
}

// The extract window: the manager's IBGE first, the processing month named
// when nothing matches, a destination window closed without OK, then a file.
void TstAttendanceWindows::previaPreliminar()
{
    TestHome home;
    db::Connection &c = home.db();
    gravarRegistros(c);
    c.execute("UPDATE S_CTR SET CTR_IBGE = NULL");
    c.commit();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pasta = QDir::cleanPath(dir.path());

    TRelExportaCasaCivil janela(*home.dm, home.session);
    int pedidos = 0;
    janela.definirPedirPasta([&]() -> std::optional<QString> {
        ++pedidos;
        return pasta;
    });
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    auto *gerar = filho<QPushButton>(&janela, "Visualizar_BitButton");
    auto *mensagem = filho<QLabel>(&janela, "LblMensagem");
    auto *competencia = filho<QComboBox>(&janela, "CMP_ComboBox");
    QCOMPARE(itens(filho<QComboBox>(&janela, "QUEX_ComboBox")), (QStringList{"TODOS", "1234567", "7654321"}));
    QCOMPARE(itens(competencia), (QStringList{"TODAS", "202401"}));
    QVERIFY(filho<QRadioButton>(&janela, "RdbExcel")->isChecked());
    QVERIFY(!mensagem->isVisible());

    QTest::mouseClick(gerar, Qt::LeftButton);
    QCOMPARE(pedidos, 1);
    QCOMPARE(home.notifier.texts(), QStringList{reports::kMsgGestorPrevia});
    QCOMPARE(home.notifier.messages.first().icon, base::Icon::Warning);
    QVERIFY(conteudo(pasta).isEmpty());
    QVERIFY(!mensagem->isVisible());

    const app::DadosGestor gestor{
        QStringLiteral("PREFEITURA DE TESTE"), "SMS", "12345678000199", "SECRETARIA DE SAUDE", "355030", "SP", "M"};
    QVERIFY(app::GravarDadosGestor(c, gestor).concluido());

    // Another month typed: the box still names the processing month.
    competencia->setEditText(QStringLiteral("202312"));
    home.notifier.messages.clear();
    QTest::mouseClick(gerar, Qt::LeftButton);
    QCOMPARE(home.notifier.texts(),
             QStringList{QStringLiteral("Não foi encontrado nenhum registro para a competência: 01/2024")});
    QCOMPARE(home.notifier.messages.first().icon, base::Icon::Warning);
    QVERIFY(conteudo(pasta).isEmpty());

    // The real destination window: closed by its title bar, nothing happens.
    competencia->setEditText(reports::kTodas);
    TFrmSalvarDestino::DefinirPastaDestino(pasta);
    janela.definirPedirPasta([&] { return TFrmSalvarDestino::Perguntar(&janela); });
    quandoJanela<TFrmSalvarDestino>([](TFrmSalvarDestino *d) { d->close(); });
    home.notifier.messages.clear();
    QTest::mouseClick(gerar, Qt::LeftButton);
    QVERIFY2(home.notifier.messages.isEmpty(), qPrintable(home.notifier.texts().join(u'|')));
    QVERIFY(conteudo(pasta).isEmpty());

    // OK: the month's file in the folder shown, the label up while it is made.
    Exibicoes aguarde;
    mensagem->installEventFilter(&aguarde);
    filho<QRadioButton>(&janela, "RdbTexto")->click();
    QString mostrada;
    quandoJanela<TFrmSalvarDestino>([&](TFrmSalvarDestino *d) {
        mostrada = d->pastaSelecionada();
        filho<QPushButton>(d, "BtnOK")->click();
    });
    QTest::mouseClick(gerar, Qt::LeftButton);
    QCOMPARE(mostrada, pasta);
    QCOMPARE(home.notifier.texts(), QStringList{kTxtGerado});
    QCOMPARE(conteudo(pasta), QStringList{"QuiralAD_PREVIA_355030202401.TXT"});
    QVERIFY(aguarde.vezes > 0);
    QVERIFY(!mensagem->isVisible());
    QVERIFY(gerar->isEnabled() && filho<QPushButton>(&janela, "BtnFechar")->isEnabled());
}

// Esc confirms the folder shown (from the tree too) and keeps it for the next
// window; the title bar's close box cancels and keeps the earlier one.
void TstAttendanceWindows::destinoConfirmaOuCancela()
{
    QTemporaryDir a, b;
    const QString pastaA = QDir::cleanPath(a.path());
    const QString pastaB = QDir::cleanPath(b.path());
    TFrmSalvarDestino::DefinirPastaDestino(pastaA);

    QString inicial;
    QString titulo;
    quandoJanela<TFrmSalvarDestino>([&](TFrmSalvarDestino *d) {
        inicial = d->pastaSelecionada();
        titulo = d->windowTitle();
        d->definirPasta(pastaB);
        QTest::keyClick(filho<QTreeView>(d, "DirectoryListBox1"), Qt::Key_Escape);
    });
    const std::optional<QString> confirmada = TFrmSalvarDestino::Perguntar(nullptr);
    QCOMPARE(titulo, QStringLiteral("Informe o Destino"));
    QCOMPARE(inicial, pastaA);
    QVERIFY(confirmada.has_value());
    QCOMPARE(*confirmada, pastaB);
    QCOMPARE(TFrmSalvarDestino::PastaDestino(), pastaB);

    quandoJanela<TFrmSalvarDestino>([&](TFrmSalvarDestino *d) {
        inicial = d->pastaSelecionada();
        d->definirPasta(pastaA);
        d->close();
    });
    QVERIFY(!TFrmSalvarDestino::Perguntar(nullptr).has_value());
    QCOMPARE(inicial, pastaB);
    QCOMPARE(TFrmSalvarDestino::PastaDestino(), pastaB);
}

QTEST_MAIN(TstAttendanceWindows)
#include "tst_attendancewindows.moc"
