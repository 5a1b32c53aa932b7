/*
 * Builds a settings tile that shows a title and the label of the current choice, and opens a
 * select modal listing every choice when tapped. The constructor keeps its own copy of Options.
 * The tap handler copies those Options again into a detached coroutine, so the modal reads nothing
 * from the tile after it suspends. choiceRow builds each row of the modal: the current choice gets
 * a green check mark and is disabled, and the others forward the modal's onTap. A picked index
 * goes to onPicked; an empty result calls nothing.
 */
#include "screens/common/select_tile.h"

#include "lorvo_components/lorvo_colors.h"

#include "screens/common/screen_parts.h"

#include "lorvo_components/lorvo_icons.h"
#include "runtime/tasks.h"
#include "zorpa_components/colors.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/tiles.h"
#include "zorpa_modals/select_modal.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace lorvo_app {

using lorvo_components::lorvo_icons::Glyph;
using lorvo_components::lorvo_icons::icon;

QWidget *SelectTile::choiceRow(const QString &objectName, const QString &title,
                               std::optional<QString> subtitle, bool isCurrent,
                               std::function<void()> onTap) {
  zorpa_components::TileOptions row;
  row.title = zorpa_components::tileText(title);
  // Without a subtitle the row has none; with one, it is painted in the secondary text colour.
  if (subtitle) {
    row.subtitle = lorvo_components::text_colors::paintFollowing(
        zorpa_components::tileText(*subtitle), &lorvo_components::text_colors::secondary);
  }
  if (isCurrent) {
    row.trailing = lorvo_components::icon_colors::paintFollowing(
        new zorpa_components::Icon(icon(Glyph::checkCircle), 20),
        &lorvo_components::icon_colors::green);
    row.trailing->setObjectName(QStringLiteral("currentChoiceMark"));
  }
  // The current row is disabled and gets no onTap, so choosing the value already set never reaches
  // the modal's callback.
  row.enabled = !isCurrent;
  if (!isCurrent) {
    row.onTap = std::move(onTap);
  }
  auto *tile = new zorpa_components::Tile(row);
  tile->setObjectName(objectName);
  return tile;
}

SelectTile::SelectTile(Options options, QWidget *parent)
    : QWidget(parent), options_(std::move(options)) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  zorpa_components::TileOptions tile;
  tile.title = zorpa_components::tileText(options_.title);
  // With no current index, or one past the end of choices, the trailing value is an empty string
  // instead of an out-of-range read; e.g. current 3 with 3 choices shows nothing.
  const QString currentLabel = options_.current && *options_.current < options_.choices.size()
                                   ? options_.choices[*options_.current].label
                                   : QString();
  // narrowTrailing selects the bounded label; otherwise a plain QLabel shows the whole value.
  QLabel *trailing = options_.narrowTrailing ? new screen_parts::BoundedTextLabel(currentLabel)
                                             : new QLabel(currentLabel);
  trailing->setObjectName(QStringLiteral("selectTileValue"));
  QFont font = trailing->font();
  font.setPixelSize(zorpa_components::Tile::kTrailingTextSize);
  trailing->setFont(font);
  tile.trailing = trailing;
  tile.showArrow = true;
  // The tap lambda captures a QPointer rather than a raw this, so a tap that arrives after the
  // tile is deleted returns early.
  QPointer<SelectTile> self(this);
  tile.onTap = [self] {
    if (!self) {
      return;
    }
    // self->options_ is evaluated here, before the coroutine starts, and passed by value, so the
    // coroutine keeps its own Options even if the tile goes away during the await.
    runtime::fireAndForget(
        [](QPointer<SelectTile> tileView, Options options) -> QCoro::Task<> {
          // The modal works on the indices 0..n-1 rather than on the choices themselves; e.g.
          // three choices give {0, 1, 2}, and the picked index maps back into options.choices.
          std::vector<std::size_t> indices;
          for (std::size_t i = 0; i < options.choices.size(); ++i) {
            indices.push_back(i);
          }
          auto choices = options.choices;
          auto modal = zorpa_modals::SelectModal<std::size_t>::fromItems(
              indices,
              [choices](QWidget *, const std::size_t &index, std::optional<bool>,
                        const std::optional<std::vector<std::size_t>> &current,
                        std::function<void()> onTap) -> QWidget * {
                // The modal passes the current selection as a vector; only its first element
                // counts, so a missing or empty vector marks no row as current.
                const bool isCurrent = current && !current->empty() && current->front() == index;
                const SelectChoice &choice = choices[index];
                return choiceRow(QStringLiteral("selectRow_") + choice.name, choice.label,
                                 choice.description, isCurrent, std::move(onTap));
              },
              options.current, options.modalTitle);
          const std::optional<std::size_t> picked = co_await modal.open(tileView);
          // Nothing happens when no index was picked or no onPicked callback is set.
          if (picked && options.onPicked) {
            options.onPicked(*picked);
          }
        }(self, self->options_),
        "a select modal of the settings");
  };
  auto *row = new zorpa_components::Tile(tile);
  row->setObjectName(QStringLiteral("selectTile"));
  layout->addWidget(row);
}

} // namespace lorvo_app
