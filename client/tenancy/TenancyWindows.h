#pragma once

// Registers the windows of premises, tenants and tenancies with their function numbers.
void RegisterTenancyWindows();
