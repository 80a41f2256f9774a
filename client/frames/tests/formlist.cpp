// SPDX-License-Identifier: GPL-3.0-or-later
// vendrel_form_list: prints the form classes that the client's sources register, one a
// line, the frames' own samples left out. It links every form area as the form walker
// does; the program's check (VendrelClt --check-forms) fails on each one it lacks.
#include "client/frames/framecore.h"
#include "client/main/formregistry.h"

#include <cstdio>

using namespace vendrel::client;

int main()
{
    for (const QString &form : FormRegistry::formClasses()) {
        const frames::FormInfo *info = frames::FormCatalogue::find(form);
        if (!info || !info->testOnly)
            std::printf("%s\n", form.toUtf8().constData());
    }
    return 0;
}
