#!/usr/bin/node --no-experimental-fetch
