/*
 * Knows the sample by its packed last-write time alone; -1 fails even if the stamp is -1.
 */
#include "search/SampleData.h"

bool IsSampleDataStamp(int packedTime) {
    return packedTime != -1 && packedTime == SampleDataStamp;
}

bool IsSampleDataTime(const LocalDateTime& written) {
    return IsSampleDataStamp(PackDateTime(written));
}

std::string SampleDataOrigin() {
    return std::string(SampleDataSource) + " (" + std::string(SampleDataDate) + " のデータ)";
}
