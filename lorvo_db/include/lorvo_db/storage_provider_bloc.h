#pragma once

#include "lorvo_db/database_connection.h"

#include "zorpa_utils/bloc_base.h"
#include "zorpa_utils/bloc_provider.h"
#include "zorpa_utils/file_store.h"

#include <QString>

#include <functional>
#include <memory>

namespace lorvo_db {

// Hands out the database connections and file stores of the program. The application core
// supplies both openers; the signed-in core opens "app_db_v1" and "recording_file_store" with
// them. Main thread.
class StorageProviderBloc : public zorpa_utils::BlocBase {
public:
  ZORPA_BLOC(StorageProviderBloc)

  // Opens the database `name` (a connection that opens on first use).
  using OpenDatabase = std::function<std::shared_ptr<DatabaseConnection>(const QString &name)>;
  // A file store on the folder `basePath` below the application's library folder.
  using OpenFileStore =
      std::function<std::shared_ptr<zorpa_utils::FileStore>(const QString &basePath)>;

  StorageProviderBloc(OpenDatabase openDatabase, OpenFileStore openFileStore)
      : openDatabase(std::move(openDatabase)), openFileStore(std::move(openFileStore)) {}

  const OpenDatabase openDatabase;
  const OpenFileStore openFileStore;
};

} // namespace lorvo_db
