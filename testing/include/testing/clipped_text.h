#pragma once

#include <QWidget>

#include <string>
#include <vector>

namespace testing_support {

// Every label shown below `root` whose text does not fit its rectangle, one line each naming the
// label, its text and what is cut: the text wider or higher than the label's contents (a wrapped
// text measured at the label's width, and no word wider than it), a text cut with an ellipsis,
// or a label that sticks out of a parent (inside a scroll area only sideways, since scrolling
// reaches the rest). Empty when every text is whole.
std::vector<std::string> clippedTexts(const QWidget *root);

// Adds a test failure for every text that `clippedTexts(root)` finds, each named with `where`
// (the picture or view being checked).
void expectWholeTexts(const QWidget *root, const std::string &where);

} // namespace testing_support
