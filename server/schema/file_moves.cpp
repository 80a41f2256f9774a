// SPDX-License-Identifier: GPL-3.0-or-later
// The moves of replaced stored files that committed with their rows and wait for the
// move of their temporary files into place (server/core/storage.h): a row lives from the
// transaction of the save until its file is in place, and a start after a server cut off
// meanwhile makes the move. filepath is the file's whole path, tempname the name of the
// temporary file beside it.
#include "server/core/schema.h"

VENDREL_SCHEMA_STEP(acc_1529_file_moves, AccountSet, "1529-file-moves")
{
    vendrel::server::execTypedSql(
        db, {"create table xt_filemove (filemoveid {id}, filepath text not null, tempname varchar(60) not null)",
             "create index ix_xt_filemove_filepath on xt_filemove (filepath)"});
}
