/*
 * Keeps a current list of Plasma's panels by watching the configuration directory and two files in
 * it. Any notice from the watcher leads to a full reread, and the callback runs only if the parsed
 * panels differ from the previous ones. The first read happens during construction and calls
 * nobody, so the owner should take the initial list from Panels.
 */
#include "platform/qt/plasma_watch.h"

#include <algorithm>
#include <string>
#include <utility>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QStandardPaths>
#include <QString>

namespace plat::qt {
namespace {

bool KdeSession() {
  const QByteArray desktops = qgetenv("XDG_CURRENT_DESKTOP");
  // The variable is a colon-separated list, so KDE may stand at any place in it. An unset variable
  // gives no match.
  for (const QByteArray& d : desktops.split(':')) {
    if (d == "KDE") return true;
  }
  return false;
}

// A file that cannot be opened reads as empty: no applets text means no panels, and no
// plasmashellrc text means default looks.
std::string ReadText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

class Watch final : public PlasmaWatch {
 public:
  explicit Watch(std::function<void()> changed)
      : dir_(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)),
        applets_(dir_ + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc")),
        shell_(dir_ + QStringLiteral("/plasmashellrc")),
        changed_(std::move(changed)) {
    // Plasma writes a new file and renames it over the old one: the
    // directory tells of that, and the files are watched anew each time.
    watcher_.addPath(dir_);
    Read();
    // The watcher is both sender and context, and a member of this object, so the connections end
    // before the captured pointer goes bad.
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, &watcher_, [this] { Reread(); });
    QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, &watcher_, [this] { Reread(); });
  }

  const std::vector<x11::PlasmaPanel>& Panels() const override { return panels_; }

 private:
  // A file replaced by a rename drops out of the watcher's list, so each read adds what is
  // missing. The watch is set before the text is read, so that a write in between still brings a
  // notice.
  void Read() {
    for (const QString& f : {applets_, shell_}) {
      if (QFile::exists(f) && !watcher_.files().contains(f)) watcher_.addPath(f);
    }
    panels_ = x11::ParsePlasmaPanels(ReadText(applets_), ReadText(shell_));
  }
  void Reread() {
    const std::vector<x11::PlasmaPanel> before = panels_;
    Read();
    // The directory also reports changes to unrelated files, and one rewrite can raise several
    // signals; the comparison keeps those from reaching the callback.
    if (!Same(before, panels_) && changed_) changed_();
  }
  static bool Same(const std::vector<x11::PlasmaPanel>& a, const std::vector<x11::PlasmaPanel>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const x11::PlasmaPanel& x, const x11::PlasmaPanel& y) {
      return x.id == y.id && x.location == y.location && x.screen == y.screen && x.thickness == y.thickness &&
             x.floating == y.floating && x.visibility == y.visibility;
    });
  }

  // dir_ has to stay ahead of the two paths, which are built from it in declaration order.
  QString dir_, applets_, shell_;
  std::function<void()> changed_;
  QFileSystemWatcher watcher_;
  std::vector<x11::PlasmaPanel> panels_;
};

}  // namespace

// Null means there is nothing to watch, so the caller must be ready for it.
std::unique_ptr<PlasmaWatch> PlasmaWatch::Open(bool xwayland, std::function<void()> changed) {
  if (!xwayland || !KdeSession()) return nullptr;
  return std::make_unique<Watch>(std::move(changed));
}

}  // namespace plat::qt
