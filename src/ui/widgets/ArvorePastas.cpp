/*
 * Sets up a folder tree and selects folders in it. PrepararArvorePastas gives the tree a
 * QFileSystemModel rooted at the file-system root and reports each new current folder through
 * aoMudar. SelecionarPastaNaArvore normalises a path and makes it current, which fires aoMudar
 * when the current index changes.
 */
#include "ui/widgets/ArvorePastas.h"

#include <QDir>
#include <QFileSystemModel>
#include <QTreeView>

QFileSystemModel *PrepararArvorePastas(QTreeView *arvore, const std::function<void(const QString &)> &aoMudar)
{
    auto *pastas = new QFileSystemModel(arvore->window());
    pastas->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    pastas->setRootPath(QDir::rootPath());
    arvore->setModel(pastas);
    // Column 0 holds the name; the model's other columns are hidden.
    for (int col = 1; col < pastas->columnCount(); ++col)
        arvore->hideColumn(col);
    QObject::connect(arvore->selectionModel(), &QItemSelectionModel::currentChanged, arvore,
                     [pastas, aoMudar](const QModelIndex &current) {
                         if (current.isValid())
                             aoMudar(pastas->filePath(current));
                     });
    // The tree fills in the background; keep the chosen folder in sight as it does.
    QObject::connect(pastas, &QFileSystemModel::directoryLoaded, arvore,
                     [arvore] { arvore->scrollTo(arvore->currentIndex()); });
    return pastas;
}

QString SelecionarPastaNaArvore(QTreeView *arvore, QFileSystemModel *pastas, const QString &pasta)
{
    const QString limpa = QDir::cleanPath(QDir::fromNativeSeparators(pasta));
    const QModelIndex index = pastas->index(limpa);
    // A path the model cannot resolve leaves the tree as it was, but the cleaned path is still
    // returned.
    if (index.isValid()) {
        arvore->setCurrentIndex(index);
        arvore->scrollTo(index);
    }
    return limpa;
}
