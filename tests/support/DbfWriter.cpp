#include "support/DbfWriter.h"

#include "core/base/Win1252.h"

#include <QFile>
#include <cstdlib>
#include <cstring>
#include <zip.h>

namespace {

void put16(QByteArray &b, int at, int v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

}  // namespace

QByteArray MontarDbf(const DbfEscrita &d)
{
    struct F {
        QByteArray nome;
        char tipo;
        int tam, dec;
    };
    QList<F> fs;
    int reclen = 1;
    for (const QString &c : d.campos) {
        const QStringList p = c.split(u':');
        QByteArray nome = p[0].toLatin1();
        if (d.nomesMinusculos)
            nome = nome.toLower();
        fs.append({nome, p[1].at(0).toLatin1(), p[2].toInt(), p.value(3, "0").toInt()});
        reclen += fs.last().tam;
    }
    const int extra = d.versao == 0x30 ? 263 : 0;
    const int hlen = 32 + 32 * int(fs.size()) + 1 + extra;
    QByteArray out(hlen, '\0');
    out[0] = char(d.versao);
    out[1] = char(124);
    out[2] = 1;
    out[3] = 1;
    const quint32 n = quint32(d.linhas.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = char((n >> (8 * i)) & 0xFF);
    put16(out, 8, hlen);
    put16(out, 10, reclen);
    for (int i = 0; i < fs.size(); ++i) {
        const int at = 32 + 32 * i;
        for (int k = 0; k < fs[i].nome.size() && k < 10; ++k)
            out[at + k] = fs[i].nome[k];
        out[at + 11] = fs[i].tipo;
        out[at + 16] = char(fs[i].tam);
        out[at + 17] = char(fs[i].dec);
    }
    out[32 + 32 * int(fs.size())] = 0x0D;
    for (const QStringList &linha : d.linhas) {
        QByteArray rec(1, ' ');
        for (int i = 0; i < fs.size(); ++i) {
            QString v = linha.value(i);
            if (i == 0 && v.startsWith(u'*')) {
                rec[0] = '*';
                v = v.mid(1);
            }
            QByteArray bytes = win1252::encode(v).left(fs[i].tam);
            if (fs[i].tipo == 'N')
                bytes = QByteArray(fs[i].tam - bytes.size(), ' ') + bytes;
            else
                bytes += QByteArray(fs[i].tam - bytes.size(), ' ');
            rec += bytes;
        }
        out += rec;
    }
    out += char(0x1A);
    return out;
}

void GravarDbf(const QString &caminho, const DbfEscrita &d)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(caminho));
    f.write(MontarDbf(d));
}

const QStringList kCamposPa = {"PA_CMP:C:6", "PA_ID:C:9", "PA_DV:C:1", "PA_TOTAL:N:12:2", "PA_DC:C:60",
                               "PA_IDADEMX:N:4", "PA_IDADEMN:N:4", "PA_SEXO:C:1", "PA_QTDMAX:N:6",
                               "PA_ELETIVA:C:1", "PA_PROCCEO:C:1", "PA_CCMANAL:C:2"};

QStringList KitPa(const QString &cmp, const QString &id, const QString &total, const QString &idade)
{
    return {cmp, id, "1", total, QStringLiteral("PROCEDIMENTO ") + id, idade, "0", "A", "1", "S", " ", "  "};
}

void EscreverKit(const QString &pasta, const QList<QStringList> &procedimentos, bool semPasrv,
                 const QStringList &camposPa)
{
    GravarDbf(pasta + "/S_PA.DBF", {camposPa, procedimentos});
    GravarDbf(pasta + "/S_PAPA.DBF", {{"PAPA_CMP:C:6", "PAPA_TRAT:C:2", "PAPA_PRINC:C:9", "PAPA_SECUN:C:9", "PAPA_QTMAX:C:4"},
                                      {{"202401", "01", "030101001", "030101002", "2"}}});
    GravarDbf(pasta + "/S_PACBO.DBF", {{"PACBO_CMP:C:6", "PACBO_PA:C:9", "PACBO_CBO:C:6"},
                                       {{"202401", "030101001", "225125"}, {"202312", "030101001", "225125"}}});
    GravarDbf(pasta + "/S_CDN.DBF", {{"CDN_TB:C:2", "CDN_IT:C:10", "CDN_DSCR:C:40"},
                                     {{"55", "1", QStringLiteral("202401 KIT JANEIRO")},
                                      {"28", "01", QStringLiteral("DEMANDA ESPONTÂNEA Nº 1")}}});
    GravarDbf(pasta + "/S_PACID.DBF", {{"PACID_CMP:C:6", "PACID_PA:C:9", "PACID_CID:C:4", "PACID_PRIN:C:1"},
                                       {{"202401", "030101001", "A000", "P"}}});
    GravarDbf(pasta + "/CADMUN.DBF", {{"CODUF:C:2", "CODMUNIC:C:4", "NOME:C:40", "CONDIC:C:2", "DTHABIL:C:6"},
                                      {{"35", "5030", QStringLiteral("  SÃO PAULO  "), "GE", "199801"}}});
    GravarDbf(pasta + "/S_CID.DBF", {{"CD_COD:C:4", "CD_DESCR:C:50", "RESTRSEXO:C:1", "CMP_INI:C:6", "CMP_FIM:C:6"},
                                     {{"A000", "COLERA", "0", "", ""}, {"B000", "OUTRA", "1", "201001", "202012"}}});
    if (!semPasrv)
        GravarDbf(pasta + "/S_PASRV.DBF", {{"PASRV_CMP:C:6", "PASRV_PA:C:9", "PASRV_SRV:C:3", "PASRV_CSF:C:3"},
                                           {{"202401", "030101001", "113", "003"}}});
}


void CriarZip(const QString &caminho, const QList<QPair<QString, QByteArray>> &entradas)
{
    int erro = 0;
    zip_t *z = zip_open(caminho.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (!z)
        qFatal("cannot create %s", qPrintable(caminho));
    for (const auto &[nome, conteudo] : entradas) {
        void *copia = malloc(size_t(conteudo.size()));
        memcpy(copia, conteudo.constData(), size_t(conteudo.size()));
        zip_source_t *src = zip_source_buffer(z, copia, zip_uint64_t(conteudo.size()), 1);
        zip_file_add(z, nome.toLocal8Bit().constData(), src, ZIP_FL_OVERWRITE);
    }
    zip_close(z);
}
