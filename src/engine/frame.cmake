# orvane-engine and orvane_adapters.
