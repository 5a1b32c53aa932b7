#pragma once

#include <QWidget>

namespace lorvo_app {

// The tiles of the section "App". Each rebuilds from the settings of the AppSettingsBloc above
// it and writes its one field back at once.

// "Erscheinungsbild": three connected buttons, light (sun), dark (moon) and "System". While no
// settings are loaded, "System" shows as selected and a press changes nothing.
class ThemeModeToggleTile : public QWidget {
  Q_OBJECT
public:
  explicit ThemeModeToggleTile(QWidget *parent = nullptr);
};

// "Ansicht": the home page's layout, chosen in a select modal.
class HomePageTypeToggleTile : public QWidget {
  Q_OBJECT
public:
  explicit HomePageTypeToggleTile(QWidget *parent = nullptr);
};

// "Immer im Vordergrund": the floating window switch.
class FloatingWindowToggleTile : public QWidget {
  Q_OBJECT
public:
  explicit FloatingWindowToggleTile(QWidget *parent = nullptr);
};

// "Durchscheinendes Fenster": the translucent window switch.
class TranslucentWindowToggleTile : public QWidget {
  Q_OBJECT
public:
  explicit TranslucentWindowToggleTile(QWidget *parent = nullptr);
};

// "Transkript Post-Processing": the post-processing switch of the advanced settings.
class TranscriptPostProcessingToggleTile : public QWidget {
  Q_OBJECT
public:
  explicit TranscriptPostProcessingToggleTile(QWidget *parent = nullptr);
};

} // namespace lorvo_app
