// The planner's words for the rows of every dataset the services serve: what a message a planner
// may see says where it would otherwise name a dataset, a table or a column. Server and client
// both phrase their messages with these, so the words are the same on either side.
#pragma once

#include "dataaccess/DataAccessExport.h"

#include <QString>

// One row of the dataset, as it would stand in a sentence ("an assignment of a liturgy"); a
// dataset no service serves is "a row".
DATAACCESS_EXPORT QString DADatasetWords(const QString &datasetName);
// The same with a capital, to begin a sentence.
DATAACCESS_EXPORT QString DADatasetWordsCapitalised(const QString &datasetName);
