/*
 * Implements a widget that holds one bloc definer above a subtree, the lookup that walks up
 * through parent widgets to find such a widget, and the error raised when that lookup finds
 * nothing. A BlocProvider lays out its one child with no margins or spacing and owns it.
 * findProvider matches a provider only when its definer's type equals the requested type exactly.
 */
#include "zorpa_utils/bloc_provider.h"

#include <QVBoxLayout>

namespace zorpa_utils {

BlocProviderNotFound::BlocProviderNotFound(std::string_view typeName)
    : std::logic_error(messageFor(typeName)) {}

// The tests compare this text character for character, line breaks included, so any change here
// must also be made in their expected message.
std::string BlocProviderNotFound::messageFor(std::string_view typeName) {
  const std::string name(typeName);
  return "A BlocProvider ancestor with Type " + std::string("BlocProvider<") + name + ">" +
         " should be given in the widget tree.\nIf this is not true this propably means that "
         "BlocProvider.of<" +
         name + ">(context)\nwas called while no BlocProvider with Type of " + name +
         " was created in an \nancestor widget.";
}

BlocProvider::BlocProvider(AnyBlocDefiner definer, QWidget *child, QWidget *parent)
    : QWidget(parent), definer_(std::move(definer)) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setChild(child);
}

BlocProvider::~BlocProvider() = default;

bool BlocProvider::updateShouldNotify(const BlocProvider &oldProvider) const {
  // Only instance identity counts: two definers that share one instance do not notify, while two
  // distinct instances with equal contents do.
  return oldProvider.definer_.instance() != definer_.instance();
}

void BlocProvider::setChild(QWidget *child) {
  // Setting the same child again returns early; without this check, the delete below would destroy
  // the widget that is meant to stay.
  if (child_ == child) {
    return;
  }
  // The previous child is owned here and destroyed on replacement; when there was none, deleting
  // null does nothing.
  delete child_;
  child_ = child;
  if (child_ != nullptr) {
    layout()->addWidget(child_);
  }
}

const BlocProvider *BlocProvider::findProvider(const QWidget *context, std::type_index type) {
  // The walk starts at the parent of context, so a provider never finds itself; a null context
  // gives null.
  for (const QWidget *node = context ? context->parentWidget() : nullptr; node != nullptr;
       node = node->parentWidget()) {
    const auto *provider = qobject_cast<const BlocProvider *>(node);
    // The match is on exact type_index, so a provider declared for a base type is not found by a
    // derived type, and the reverse also fails.
    if (provider != nullptr && provider->definer_.type() == type) {
      return provider;
    }
  }
  return nullptr;
}

} // namespace zorpa_utils
