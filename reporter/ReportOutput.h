#pragma once

#include "Exception.h"
#include "PreparedReport.h"

#include <QString>

class QPrinter;

// The report was made but no printer took it: said as a printing fault, not as a fault of the report.
class TPrintFailure : public Exception {
public:
    using Exception::Exception;
};

// Every sheet into a PDF file; raises Exception when the file cannot be written.
void WritePdf(const TPreparedReport& report, const QString& path);

// Prints every sheet: the paper size and orientation of each page reach the job whatever margins the printer's
// description has, and objects stand on the paper where the template puts them. A queue that is missing, rejects
// jobs or is stopped, and a job the queue did not take, raise Exception with the reason. Returns the id of the job
// the queue took (0 when printing to a file).
int PrintPreparedReport(const TPreparedReport& report, QPrinter& printer);
